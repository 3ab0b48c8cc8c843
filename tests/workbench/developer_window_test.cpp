// The script developer window offscreen: its start, compiling with the script
// library, test runs and their callbacks, the cursor status and keys, views,
// source and image files, and its place.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/workbench/WorkbenchFixture.h"
#include "services/MessagePump.h"
#include "services/qt/QtMessagePump.h"
#include "workbench/ScriptTestRun.h"

using namespace workbench_test;

namespace {

using D = CScriptDeveloperDlg;

// A screen the window fits on, so that it opens where it was put
// (developer_dense_screen_test has one it does not fit on).
const bool kRoomyScreen = UseOffscreenScreens("roomy-screen.json");

// Sends every character of the edit buffer, then a bar.
constexpr const char* kEcho = "Program\r\nWriteCharactersFromCursorToEnd\r\nSend(\"|\")\r\nEnd\r\n";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class DeveloperWindow : public WorkbenchFixture {};

TEST_F(DeveloperWindow, StartsWithTheModesCaptionTheLibrarysVersionAndTheSourceInView)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto dlg = Open(mode);
        ASSERT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle().toStdString(), mode == 1 ? "Main Script Developer" : "Tabrine Developer");
        EXPECT_EQ(dlg->m_editCompilerVersion->text().toStdString(), "1.14");
        EXPECT_EQ(dlg->m_editFlashDiskVersion->text().toStdString(), "V1.1");
        EXPECT_FALSE(dlg->m_editFlashDiskVersion->isVisible());
        EXPECT_TRUE(Box(*dlg, D::IDC_SOURCE)->isVisible());
        EXPECT_FALSE(Box(*dlg, D::IDC_LISTING)->isVisible());
        EXPECT_TRUE(dlg->m_btnViewBinary->isVisible());
        EXPECT_FALSE(dlg->m_btnViewText->isVisible());
        EXPECT_FALSE(dlg->m_checkCompression->isChecked());
        // No device answered the error-state question.
        EXPECT_EQ(dlg->m_btnErrors->text().toStdString(), "Errors On");
        EXPECT_EQ(dlg->m_editCursorStatus->text().toStdString(), "Line 1  Col 1  Total lines 1");
        EXPECT_EQ(dlg->pos(), QPoint(120, 100));
        EXPECT_EQ(dlg->m_editSource.GetLimitText(), D::kSourceLimit);
        // The symbol buttons wait for the symbol encoders.
        EXPECT_FALSE(dlg->GetDlgItem(D::IDC_SAVE_TO_SYMBOL)->isEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(D::IDC_PROGRAM_ACTIVE)->isEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(D::IDC_SAVE_TO_AZTEC)->isVisible());
    }
}

TEST_F(DeveloperWindow, TestRunsTheScriptOnTheSampleWithItsEscapesUndone)
{
    const struct {
        const char* sample;
        const char* result;
    } cases[] = {
        {"A\\x0DB", "A\r\nB|"},    // three bytes: A, CR, B
        {"A\\\\B", "A\\B|"},       // two backslashes give one
        {"x\\41y\\X42", "xAyB|"},  // the x is optional, either case
        {"AB\\x4", "AB|"},         // a malformed escape ends the text
        {"", "|"},
    };
    auto dlg = Open(1);
    SetSource(*dlg, kEcho);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        dlg->m_editSample.SetWindowText(c.sample);
        Click(*dlg, D::IDC_TEST);
        EXPECT_EQ(Result(*dlg), c.result);
    }
    // The listing is the library's, in its box, which stays hidden until asked for.
    const Compiled expected = CompileDirectly(kEcho);
    ASSERT_FALSE(expected.listing.empty());
    std::string listing = expected.listing;
    for (size_t at = 0; (at = listing.find('\r', at)) != std::string::npos;)
        listing.erase(at, 1);
    std::string shown = Listing(*dlg);
    for (size_t at = 0; (at = shown.find('\r', at)) != std::string::npos;)
        shown.erase(at, 1);
    EXPECT_EQ(shown, listing);
    EXPECT_FALSE(Box(*dlg, D::IDC_LISTING)->isVisible());
    Click(*dlg, D::IDC_VIEW_BINARY);
    EXPECT_TRUE(Box(*dlg, D::IDC_LISTING)->isVisible());
    EXPECT_FALSE(Box(*dlg, D::IDC_SOURCE)->isVisible());
    EXPECT_TRUE(dlg->m_btnViewText->isVisible());
    EXPECT_FALSE(dlg->m_btnViewBinary->isVisible());
    Click(*dlg, D::IDC_VIEW_TEXT);
    EXPECT_TRUE(Box(*dlg, D::IDC_SOURCE)->isVisible());
    EXPECT_FALSE(Box(*dlg, D::IDC_LISTING)->isVisible());
}

TEST_F(DeveloperWindow, ACompileErrorShowsTheMessageWithItsLineAndRunsNothing)
{
    auto dlg = Open(1);
    dlg->m_editListing.SetWindowText("an old listing");
    SetSource(*dlg, "Program\r\n  OutputString(\"ran\")\r\n  Beeep(1)\r\nEnd\r\n");
    Click(*dlg, D::IDC_TEST);
    EXPECT_EQ(Result(*dlg), "Compiler error>\r\nLine 3:  Unrecognized command encountered\r\n");
    // A failed compilation has no listing.
    EXPECT_EQ(Listing(*dlg), "");
}

TEST_F(DeveloperWindow, CallbacksWriteErrorsOutputsAndErasesAndWaitThroughTheSleepHook)
{
    const struct {
        const char* name;
        const char* source;
        const char* result;  // the start of the Result box
        std::vector<int> sleeps;
    } cases[] = {
        {"run-time error",
         "Int a, b\r\nProgram\r\nOutputString(\"before\")\r\nb = 0\r\na = 5 / b\r\nEnd\r\n",
         "beforeERROR> Division by zero: IP = ",
         {}},
        {"erase display",
         "Program\r\nOutputString(\"gone\")\r\nEraseDisplay\r\nOutputString(\"kept\")\r\nEnd\r\n",
         "kept",
         {}},
        {"erase line",
         "Program\r\nOutputString(\"gone\")\r\nEraseLine(X = 1, Y = 2)\r\nOutputString(\"kept\")\r\nEnd\r\n",
         "kept",
         {}},
        {"waits", "Program\r\nWait(250)\r\nSend(\"x\", Delay = 2)\r\nSend(\"y\")\r\nEnd\r\n", "xy", {250, 2}},
    };
    auto dlg = Open(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sleeps.clear();
        SetSource(*dlg, c.source);
        Click(*dlg, D::IDC_TEST);
        EXPECT_EQ(Result(*dlg).rfind(c.result, 0), 0u) << Result(*dlg);
        EXPECT_EQ(sleeps, c.sleeps);
    }
    // The exact error line: the message, its address and one line end.
    SetSource(*dlg, cases[0].source);
    Click(*dlg, D::IDC_TEST);
    const std::string result = Result(*dlg);
    EXPECT_EQ(result.size(), std::string("beforeERROR> Division by zero: IP = 00000000\r\n").size()) << result;
    EXPECT_EQ(result.substr(result.size() - 2), "\r\n");
}

// The running window, once the run has opened it.
QWidget* RunningWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == CScriptTestRun::kWindowName && window->isVisible()) return window;
    return nullptr;
}

// A script that never ends stops at the running window's Stop button and at
// Esc, whether it loops or waits; the window works again afterwards and the
// script is untouched.
TEST_F(DeveloperWindow, ATestRunThatNeverEndsIsStoppedAndSaysSo)
{
    const struct {
        const char* name;
        const char* source;
        bool realWaits;  // its waits sleep for real, so that they too must be stopped
        bool byEscape;
    } cases[] = {
        {"a loop, Stop", "Int i\r\nProgram\r\nOutputString(\"begun\")\r\nForever ( i = i + 1 )\r\nEnd\r\n", false,
         false},
        {"a loop, Esc", "Program\r\nOutputString(\"begun\")\r\nWhile (TRUE) ( )\r\nEnd\r\n", false, true},
        {"a long wait, Stop", "Program\r\nOutputString(\"begun\")\r\nWait(64000)\r\nEnd\r\n", true, false},
    };
    InstallQtMessagePump();
    struct PumpBack {
        ~PumpBack() { SetMessagePump({}); }
    } pumpBack;
    auto dlg = Open(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.realWaits) SetScriptTestSleep({});
        SetSource(*dlg, c.source);
        bool sawWindow = false, ownerHeld = false;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            QWidget* running = RunningWindow();
            if (!running) return;
            sawWindow = true;
            ownerHeld = QApplication::activeModalWidget() == running;
            stopper.stop();
            if (c.byEscape)
                QTest::keyClick(running, Qt::Key_Escape);
            else
                running->findChild<QPushButton*>(CScriptTestRun::kStopName)->click();
        });
        stopper.start(5);
        Click(*dlg, D::IDC_TEST);
        EXPECT_TRUE(sawWindow);
        EXPECT_TRUE(ownerHeld);
        EXPECT_EQ(RunningWindow(), nullptr);
        EXPECT_EQ(Result(*dlg), std::string("begun") + CScriptTestRun::kStoppedText);
        EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), c.source);
        EXPECT_EQ(g_bEscapeAbort, 0);
        EXPECT_TRUE(dlg->isVisible());
        SetScriptTestSleep([this](int ms) { sleeps.push_back(ms); });
    }
    // The window runs the next script to its end.
    SetSource(*dlg, kEcho);
    dlg->m_editSample.SetWindowText("ok");
    Click(*dlg, D::IDC_TEST);
    EXPECT_EQ(Result(*dlg), "ok|");
}

TEST_F(DeveloperWindow, CursorStatusFollowsTheCaretAndTabStaysInTheTextBoxes)
{
    auto dlg = Open(1);
    SetSource(*dlg, "ab\r\ncdef\r\ng");
    // Before the third character of the second line.
    dlg->m_editSource.SetSel(5, 5);
    EXPECT_EQ(dlg->m_editCursorStatus->text().toStdString(), "Line 2  Col 3  Total lines 3");

    QPlainTextEdit* source = Box(*dlg, D::IDC_SOURCE);
    QTest::keyClick(source, Qt::Key_Tab);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), "ab\r\ncd\tef\r\ng");
    EXPECT_EQ(dlg->m_editCursorStatus->text().toStdString(), "Line 2  Col 4  Total lines 3");
    // The tab is one undoable edit.
    source->undo();
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), "ab\r\ncdef\r\ng");

    QTest::keyClick(Box(*dlg, D::IDC_SAMPLE), Qt::Key_Tab);
    EXPECT_EQ(Text(dlg->m_editSample.GetWindowText()), "\t");
    // Elsewhere Tab moves nothing: the host boxes take no tab and keep the focus.
    QApplication::setActiveWindow(dlg.get());
    QPlainTextEdit* host = Box(*dlg, D::IDC_HOST_COMMAND);
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Tab);
    EXPECT_EQ(Text(dlg->m_editHostCommand.GetWindowText()), "");
    EXPECT_EQ(QApplication::focusWidget(), host);
}

TEST_F(DeveloperWindow, SourceFilesRoundTripAndTheFolderIsRemembered)
{
    auto dlg = Open(1);
    const std::string source = "Program\r\n\tSend(\"x\")\r\nEnd\r\n";
    SetSource(*dlg, source);
    answers = {Path("prog")};
    Click(*dlg, D::IDC_SAVE_SOURCE);
    // The default extension, and the text as the box gives it, without a terminator.
    EXPECT_EQ(ReadFile(Path("prog.KO")), source);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(prompts[0].open);
    EXPECT_EQ(prompts[0].folder, "");
    ASSERT_EQ(prompts[0].filters.size(), 2u);
    EXPECT_EQ(Text(prompts[0].filters[0].description), "KO Files (*.KO)");
    EXPECT_EQ(Text(app->GetProfileString("Settings", "InitScriptDir")), folder.path().toStdString());

    SetSource(*dlg, "");
    answers = {Path("prog.KO")};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), source);
    EXPECT_TRUE(prompts[1].open);
    EXPECT_EQ(prompts[1].folder, folder.path().toStdString());

    // A file that cannot be read, and a cancelled prompt, leave the box as it is.
    answers = {Path("missing.KO"), ""};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    Click(*dlg, D::IDC_LOAD_SOURCE);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), source);
}

TEST_F(DeveloperWindow, AByteOrderMarkBeforeASourceIsNoPartOfIt)
{
    {
        std::ofstream(Path("marked.KO"), std::ios::binary) << "\xEF\xBB\xBF" << kEcho;
    }
    auto dlg = Open(1);
    answers = {Path("marked.KO")};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), kEcho);
    dlg->m_editSample.SetWindowText("A");
    Click(*dlg, D::IDC_TEST);
    EXPECT_EQ(Result(*dlg), "A|");
    // Saved, the source is what the box holds: no mark is added.
    answers = {Path("marked.KO")};
    Click(*dlg, D::IDC_SAVE_SOURCE);
    EXPECT_EQ(ReadFile(Path("marked.KO")), kEcho);
}

TEST_F(DeveloperWindow, ASourceLargerThanTheBoxsLimitLoadsWhole)
{
    std::string big;
    while (big.size() < 200000)
        big += "Send(\"0123456789012345678901234567890123456789\")\r\n";
    {
        std::ofstream(Path("big.KO"), std::ios::binary) << big;
    }
    auto dlg = Open(1);
    ASSERT_LT(dlg->m_editSource.GetLimitText(), static_cast<int>(big.size()));
    answers = {Path("big.KO")};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), big);
    EXPECT_GE(dlg->m_editSource.GetLimitText(), static_cast<int>(big.size()));
}

TEST_F(DeveloperWindow, SaveBinaryWritesTheCompiledImageThatTestFromFileRuns)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        auto dlg = Open(1);
        dlg->m_checkCompression->setChecked(compress);
        SetSource(*dlg, kEcho);
        const std::string name = compress ? "packed" : "plain";
        answers = {Path(name)};
        Click(*dlg, D::IDC_SAVE_BINARY);
        const std::string image = ReadFile(Path(name + ".KOX"));
        EXPECT_EQ(image, CompileDirectly(kEcho, compress).image);
        EXPECT_EQ(image.substr(10, 8) == "LEMPZIV ", compress);
        EXPECT_FALSE(Listing(*dlg).empty());

        dlg->m_editResult.SetWindowText("old");
        dlg->m_editListing.SetWindowText("kept");
        dlg->m_editSample.SetWindowText("run\\x21");
        answers = {Path(name + ".KOX")};
        Click(*dlg, D::IDC_TEST_FROM_FILE);
        EXPECT_EQ(Result(*dlg), "run!|");
        EXPECT_EQ(Listing(*dlg), "kept");  // no compile, no listing
    }
}

TEST_F(DeveloperWindow, SaveBinaryWithACompileErrorAsksForNoFile)
{
    auto dlg = Open(1);
    SetSource(*dlg, "Program\r\nBeeep(1)\r\nEnd\r\n");
    answers = {Path("never")};
    Click(*dlg, D::IDC_SAVE_BINARY);
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("never.KOX"))));
    EXPECT_EQ(Result(*dlg), "Compiler error>\r\nLine 2:  Unrecognized command encountered\r\n");
}

TEST_F(DeveloperWindow, ASaveThatCannotBeWrittenSaysSo)
{
    auto dlg = Open(1);
    SetSource(*dlg, kEcho);
    answers = {Path("no-folder/prog.KOX")};
    Click(*dlg, D::IDC_SAVE_BINARY);
    EXPECT_EQ(boxes.Texts(),
              std::vector<CString>{CString(("Unable to write the file " + Path("no-folder/prog.KOX")).c_str())});

    // A folder in the file's place is not written over either.
    QDir(folder.path()).mkdir("taken.KO");
    answers = {Path("taken.KO")};
    Click(*dlg, D::IDC_SAVE_SOURCE);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("taken.KO"))).isDir());
}

TEST_F(DeveloperWindow, AFileFarLargerThanAnyScriptIsRefusedUnread)
{
    auto dlg = Open(1);
    SetSource(*dlg, kEcho);
    dlg->m_editResult.SetWindowText("kept");
    for (const char* name : {"huge.KO", "huge.KOX"}) {
        // Sparse: the size costs no disk.
        {
            std::ofstream(Path(name), std::ios::binary) << kEcho;
        }
        std::filesystem::resize_file(Path(name), uintmax_t(4) << 30);
    }
    answers = {Path("huge.KO")};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    answers = {Path("huge.KOX")};
    Click(*dlg, D::IDC_TEST_FROM_FILE);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<CString>{
                  CString((Path("huge.KO") + " is too large for a script file (more than 16 MB).").c_str()),
                  CString((Path("huge.KOX") + " is too large for a script file (more than 16 MB).").c_str())}));
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), kEcho);
    EXPECT_EQ(Result(*dlg), "kept");

    // A folder picked as a file is a file that cannot be read: nothing changes, nothing is said.
    QDir(folder.path()).mkdir("folder.KO");
    answers = {Path("folder.KO")};
    Click(*dlg, D::IDC_LOAD_SOURCE);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(Text(dlg->m_editSource.GetWindowText()), kEcho);
}

TEST_F(DeveloperWindow, ExitDestroysTheWindowAndTheNextOneOpensWhereItWas)
{
    ASSERT_TRUE(kRoomyScreen);
    auto dlg = Open(1);
    dlg->move(60, 40);
    QCoreApplication::processEvents();
    Click(*dlg, IDCANCEL);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsWindowOpen());
    EXPECT_EQ(app->GetProfileInt("Settings", "VLTLDeveloperLeft", 0), 60);
    EXPECT_EQ(app->GetProfileInt("Settings", "VLTLDeveloperTop", 0), 40);
    auto next = Open(0);
    EXPECT_EQ(next->pos(), QPoint(60, 40));

    // One saved off the screen (a larger one then) opens on it.
    next->move(3000, 2000);
    QCoreApplication::processEvents();
    Click(*next, IDCANCEL);
    auto third = Open(1);
    const QRect screen = third->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(third->frameGeometry().topLeft()));
}

}  // namespace

// The scan data window offscreen: the document's line-break rules and size
// cap, the saved bytes, the view's copy and check box, the application's
// append, and the frame that only hides and remembers its place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CaptureApp.h"
#include "app/ScanDataDoc.h"
#include "tests/framework/FileSizeLimit.h"
#include "app/ScanView.h"
#include "app/ScanViewFontDlg.h"
#include "app/StickyChildWnd.h"
#include "framework/gui/Clipboard.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WindowMessage.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// Drives the scan data window end to end: text goes in through the document's AppendText or the
// application's AppendScanText, and is checked in the document's m_strText, in the view's edit
// box, in the saved file and in the profile. Bytes and Text carry an explicit length both ways, so
// zero bytes in a scan survive the comparisons. The fixture gives each test its own application,
// profile and temporary directory. A window must be opened before the application's append has
// anywhere to put text; tests of the text rules alone use a bare CScanDataDoc instead. Message
// boxes are caught by a recorder, so a test can count them and set their answer.
std::string Bytes(const CString& text) { return std::string(static_cast<const char*>(text), text.GetLength()); }
CString Text(const std::string& bytes) { return CString(bytes.data(), static_cast<int>(bytes.size())); }

// Holds one application per test on a temporary profile, so a setting written by one test, such as
// the expand switch, is not there for the next.
class ScanWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The redirect is in place before the application is constructed, so a lookup of the
        // configuration directory during construction already lands in the temporary one.
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
        m_app = std::make_unique<CCaptureApp>();
        m_app->SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
    }
    // Undoes SetUp in reverse: documents close while the application still exists, and the
    // environment goes back after the application is gone.
    void TearDown() override
    {
        m_app->CloseAllDocuments();
        m_app.reset();
        // An unset variable and an empty one both read back as an empty array, so either way the
        // variable ends up unset.
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // Gives null both when no window opens and when the document is of another type, so callers
    // assert on the result before using it.
    CScanDataDoc* Open() { return dynamic_cast<CScanDataDoc*>(m_app->OpenScanDataWindow()); }
    static CScanView* View(CScanDataDoc* document) { return dynamic_cast<CScanView*>(document->GetFirstView()); }
    static CStickyChildWnd* Frame(CScanDataDoc* document)
    {
        // Goes from document to view to frame, so the document needs a view; a frame of another
        // class comes back as null.
        return dynamic_cast<CStickyChildWnd*>(document->GetFirstView()->GetParentFrame());
    }
    // Saves from a document with no window and returns the file's raw bytes, length prefix
    // included. Calls within a test share one path, so each save replaces the one before.
    std::string Saved(const CString& text)
    {
        CScanDataDoc document;
        document.m_strText = text;
        const QString path = m_root.path() + "/scan.txt";
        EXPECT_TRUE(document.OnSaveDocument(path.toLocal8Bit().constData()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    // Declared before m_app and so destroyed after it: the directory outlasts the application even
    // if TearDown did not reset it.
    QTemporaryDir m_root;
    QByteArray m_savedConfig;
    std::unique_ptr<CCaptureApp> m_app;
};

TEST_F(ScanWindow, LineBreakRules)
{
    // A text, the expand flag it is appended with, and the exact bytes the document must then
    // hold.
    struct Case {
        const char* name;
        std::string text;
        bool expanded;
        std::string stored;
    };
    // The flag decides which form of ACK is a marker: the spelled [ACK] while expanding, the raw
    // 0x06 byte while not. Either way the break goes after the one character that follows the
    // marker, so "A[ACK].B[ACK]!" breaks after "." and after "!". With nothing after the marker
    // the break comes at once. The spelled CR LF pair is a marker under both settings.
    const std::vector<Case> cases = {
        {"after spelled CR LF", "ab[ CR][ LF]cd", true, "ab[ CR][ LF]\r\ncd"},
        {"spelled CR LF also when not expanding", "ab[ CR][ LF]cd", false, "ab[ CR][ LF]\r\ncd"},
        {"two in a row", "[ CR][ LF][ CR][ LF]", true, "[ CR][ LF]\r\n[ CR][ LF]\r\n"},
        {"after the character that follows [ACK]", "OK[ACK].more", true, "OK[ACK].\r\nmore"},
        {"after the character that follows a raw ACK", "OK\x06.more", false, "OK\x06.\r\nmore"},
        {"raw ACK is no marker while expanding", "OK\x06.", true, "OK\x06."},
        {"[ACK] is no marker while not expanding", "OK[ACK].", false, "OK[ACK]."},
        {"marker last", "OK[ACK]", true, "OK[ACK]\r\n"},
        {"two replies", "A[ACK].B[ACK]!", true, "A[ACK].\r\nB[ACK]!\r\n"},
        {"zero bytes kept", std::string("a\0b\0", 4), true, std::string("a\0b\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, since the rules also look at text held from earlier appends.
        CScanDataDoc document;
        document.AppendText(Text(c.text), c.expanded);
        EXPECT_EQ(Bytes(document.m_strText), c.stored);
    }
}

// A scan's CR LF split between two reads still ends its line, wherever the
// split falls, so two scans never share one.
TEST_F(ScanWindow, ALineEndSplitBetweenTwoPiecesEndsTheLine)
{
    const std::string whole = "SCAN1[ CR][ LF]SCAN2[ CR][ LF]";
    const std::string stored = "SCAN1[ CR][ LF]\r\nSCAN2[ CR][ LF]\r\n";
    // Runs from 0 to the full length of 30, so the first or the last piece is also tried empty.
    // Split 12 cuts inside the first [ LF]; split 15 falls right behind it and must still give one
    // break, not two.
    for (size_t split = 0; split <= whole.size(); ++split) {
        SCOPED_TRACE(split);
        CScanDataDoc document;
        document.AppendText(Text(whole.substr(0, split)), true);
        document.AppendText(Text(whole.substr(split)), true);
        EXPECT_EQ(Bytes(document.m_strText), stored);
    }
    // One character a piece.
    CScanDataDoc document;
    // The ten characters of a CR LF marker now arrive in ten pieces, so remembering just the
    // previous piece would not be enough to find it.
    for (char c : whole)
        document.AppendText(Text(std::string(1, c)), true);
    EXPECT_EQ(Bytes(document.m_strText), stored);
}

TEST_F(ScanWindow, SizeCapKeepsTheNewest)
{
    CScanDataDoc document;
    std::string old(299950, 'x');
    // A letter every 1000 characters makes the position of the cut visible; in a plain run of x a
    // cut at the wrong offset could still compare equal.
    for (size_t i = 0; i < old.size(); i += 1000)
        old[i] = static_cast<char>('A' + (i / 1000) % 26);
    document.m_strText = Text(old);
    const std::string added(100, 'n');
    document.AppendText(Text(added), true);
    // 299950 + 100 passes the cap of 300000, so the old text shrinks to its last 10000 characters
    // and the new 100 follow whole: 10100 in all. The kept part starts at 289950, 50 characters
    // before the letter at 290000.
    EXPECT_EQ(Bytes(document.m_strText), old.substr(old.size() - 10000) + added);

    // Exactly at the cap nothing is cut.
    document.m_strText = Text(std::string(299900, 'y'));
    // 299900 + 100 is 300000, which is still allowed; the cut needs at least one character more.
    document.AppendText(Text(added), true);
    EXPECT_EQ(document.m_strText.GetLength(), 300000);
}

TEST_F(ScanWindow, SavedBytesAreOneArchivedString)
{
    // One length byte, then the text. The literal is split after \x03 because the hex escape would
    // otherwise take the "a" as another digit, and the count of 4 is given because the text holds
    // a zero byte.
    EXPECT_EQ(Saved(Text(std::string("a\0c", 3))), std::string("\x03"
                                                               "a\0c",
                                                               4));
    const std::string medium(300, 'm');
    // A length that does not fit one byte is written as ff and then 16 bits, low byte first: 300
    // is 0x012C, so 2c 01.
    EXPECT_EQ(Saved(Text(medium)), std::string("\xff\x2c\x01", 3) + medium);
    const std::string large(70000, 'L');
    // Past 16 bits the length is ff, then ff ff, then 32 bits, low byte first: 70000 is
    // 0x00011170, so 70 11 01 00.
    EXPECT_EQ(Saved(Text(large)), std::string("\xff\xff\xff\x70\x11\x01\x00", 7) + large);

    // A file that cannot be written is reported and the old one left alone.
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    MessageBoxRecorder boxes;
    const QString blocked = m_root.path() + "/no-such-folder/scan.txt";
    EXPECT_FALSE(document->OnSaveDocument(blocked.toLocal8Bit().constData()));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST_F(ScanWindow, ASavedFileOpensWithItsTextAndIsNotReplacedByLessUnasked)
{
    // 300 scans saved from the window, then opened again as File > Open does.
    CScanDataDoc* live = Open();
    ASSERT_NE(live, nullptr);
    // Each scan is 20 characters and gains a CR LF, so 300 of them make 6600, well under the cap:
    // nothing is cut before the save.
    for (int i = 0; i < 300; ++i)
        m_app->AppendScanText(CString("0123456789[ CR][ LF]"));
    const QString path = m_root.path() + "/scans.txt";
    const QByteArray name = path.toLocal8Bit();
    ASSERT_TRUE(live->OnSaveDocument(name.constData()));
    // Copied now because closing the documents below ends the one live points to.
    const std::string kept = Bytes(live->m_strText);
    const qint64 size = QFileInfo(path).size();
    m_app->CloseAllDocuments();

    auto* opened = dynamic_cast<CScanDataDoc*>(m_app->OpenDocumentFile(name.constData()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Bytes(opened->m_strText), kept);
    // The document keeps CR LF while the edit box reports a line break as a single LF, so the text
    // is converted before comparing.
    EXPECT_EQ(View(opened)->Edit()->toPlainText(), ToQString(opened->m_strText).replace("\r\n", "\n"));

    // Saved as it is: the same bytes, no question.
    MessageBoxRecorder boxes;
    ASSERT_TRUE(opened->OnSaveDocument(name.constData()));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(QFileInfo(path).size(), size);

    // Cleared, then saved over it: asked first; No keeps the file.
    opened->OnEditClearAll();
    boxes.Answer(IDNO);
    EXPECT_FALSE(opened->OnSaveDocument(name.constData()));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The low four bits of the type hold the button set; the mask drops icon and default-button
    // flags.
    EXPECT_EQ(boxes.Calls()[0].type & 0xF, MB_YESNO);
    EXPECT_EQ(QFileInfo(path).size(), size);
    boxes.Answer(IDYES);
    EXPECT_TRUE(opened->OnSaveDocument(name.constData()));
    // An empty text is saved as its length byte alone, which is zero.
    EXPECT_EQ(QFileInfo(path).size(), 1);
    // Saved elsewhere no question is asked.
    EXPECT_TRUE(opened->OnSaveDocument((m_root.path() + "/other.txt").toLocal8Bit().constData()));
    // Still the two questions from the No and the Yes above, as the recorder keeps counting across
    // saves.
    EXPECT_EQ(boxes.Calls().size(), 2u);
}

TEST_F(ScanWindow, ASaveThatDoesNotFitLeavesTheOldFileWhole)
{
    CScanDataDoc* live = Open();
    ASSERT_NE(live, nullptr);
    // 600 scans of 22 characters are 13200, so the file is larger than the limit of 8192 set
    // below.
    for (int i = 0; i < 600; ++i)
        m_app->AppendScanText(CString("0123456789[ CR][ LF]"));
    const QString path = m_root.path() + "/scans.txt";
    const QByteArray name = path.toLocal8Bit();
    ASSERT_TRUE(live->OnSaveDocument(name.constData()));
    auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    // Without this the comparison at the end would prove little: contents() gives an empty array
    // when the file cannot be read, and a file under the limit could be rewritten without failing.
    ASSERT_GT(before.size(), 8192);

    // Makes the text differ from the file, so a save that went through would show in the
    // comparison.
    m_app->AppendScanText(CString("one more scan"));
    MessageBoxRecorder boxes;
    {
        // The limit lasts for this block alone and is lifted before the file is read back.
        FileSizeLimit full(8192);
        if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
        EXPECT_FALSE(live->OnSaveDocument(name.constData()));
    }
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], CString("Unable to save ") + name.constData() + ".\r\nFile too large.");
    EXPECT_TRUE(contents() == before);
}

TEST_F(ScanWindow, AFileThatIsNoSavedScanTextDoesNotOpen)
{
    // A window is already open, so the count of one document below shows that a refused file
    // neither adds a document nor takes the open one away.
    ASSERT_NE(Open(), nullptr);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each breaks the rule that the length prefix must match the rest of the file exactly. In the
    // plain text the "h" reads as a length of 104 with 13 bytes left; the next claims 10 and has
    // 3; the third claims 3 and has 4; the empty file has no length at all.
    const std::vector<Case> cases = {
        {"plain text", "hello\r\nworld\r\n"},
        {"cut short", std::string("\x0a"
                                  "abc")},
        {"bytes after the text", std::string("\x03"
                                             "abcd")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_root.path() + "/notscan.txt";
        QFile file(path);
        // The cases share one path, so the previous case's bytes must be truncated away.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        // Closed before opening through the application, so the buffered bytes are in the file by
        // then.
        file.close();
        MessageBoxRecorder boxes;
        EXPECT_EQ(m_app->OpenDocumentFile(path.toLocal8Bit().constData()), nullptr);
        EXPECT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(m_app->m_pScanTemplate->GetDocuments().size(), 1u);
        EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(c.bytes.size()));
    }
}

TEST_F(ScanWindow, AppendScanTextReachesTheWindowAndTheView)
{
    // With no window the text is thrown away, not held for later: the document opened next starts
    // at length 0.
    m_app->AppendScanText("dropped: no window yet");
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetTitle(), "Serial Scan Data Window");
    EXPECT_EQ(document->m_strText.GetLength(), 0);

    m_app->AppendScanText("");
    m_app->AppendScanText("OK[ACK].");
    m_app->AppendScanText("12[ CR][ LF]");
    EXPECT_EQ(Bytes(document->m_strText), "OK[ACK].\r\n12[ CR][ LF]\r\n");
    CScanView* view = View(document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Edit()->toPlainText(), QStringLiteral("OK[ACK].\n12[ CR][ LF]\n"));
    EXPECT_EQ(view->Edit()->textCursor().position(), view->Edit()->toPlainText().size());

    // With expansion off a raw ACK ends the reply.
    m_app->WriteProfileInt("Settings", "Expand Control Chars", 0);
    // The setting is written to the profile and counts from the next append on; text already
    // stored keeps the breaks it has.
    m_app->AppendScanText("x\x06!y");
    EXPECT_EQ(Bytes(document->m_strText), "OK[ACK].\r\n12[ CR][ LF]\r\nx\x06!\r\ny");
}

// The box as a whole fill of the document's text would show it.
void ExpectShowsWhatAFillShows(const CScanDataDoc& document, const QPlainTextEdit& edit)
{
    // A second box filled in one go is the yardstick for the one built up piece by piece. The
    // block count is compared first, and a mismatch there ends this helper but not the calling
    // test.
    QPlainTextEdit filled;
    filled.setPlainText(ToQString(document.m_strText));
    ASSERT_EQ(edit.blockCount(), filled.blockCount());
    EXPECT_TRUE(edit.toPlainText() == filled.toPlainText());
    EXPECT_EQ(edit.textCursor().position(), edit.toPlainText().size());
}

// Each scan adds its characters after what the box shows, so a scan costs the
// same however much is held; the box still shows what a fill of the whole
// text shows, also across the cap's cut and a CR LF split between two reads.
TEST_F(ScanWindow, AScanIsAddedAtTheEndAndTheBoxShowsTheWholeText)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    QPlainTextEdit* edit = View(document)->Edit();
    struct Change {
        int position, removed, added;
    };
    std::vector<Change> changes;
    // Records every edit Qt makes to the box's text, which tells an insertion at the end from a
    // refill that gives the same text.
    QObject::connect(edit->document(), &QTextDocument::contentsChange,
                     [&changes](int position, int removed, int added) {
                         changes.push_back({position, removed, added});
                     });

    m_app->AppendScanText("OK[ACK].");
    const int shown = int(edit->toPlainText().size());
    changes.clear();
    m_app->AppendScanText("0123456789[ CR][ LF]");
    ASSERT_EQ(changes.size(), 1u);
    // "OK[ACK]." and its line break take 9 positions, so the insertion must start at 9, the end of
    // what was shown.
    EXPECT_EQ(changes[0].position, shown);
    EXPECT_EQ(changes[0].removed, 0);
    EXPECT_EQ(changes[0].added, 21);  // the scan and its line break
    ExpectShowsWhatAFillShows(*document, *edit);

    // Raw control characters: a CR ending one read and the LF starting the
    // next are one line break, as in the whole text.
    m_app->WriteProfileInt("Settings", "Expand Control Chars", 0);
    // "\r" followed by "\r\n" puts two CRs side by side of which just the second belongs to an LF,
    // so joining must not swallow the first. The empty piece must change nothing.
    for (const char* piece : {"RAW1\r", "\nRAW2\r\n", "", "\r", "\r\n", "x\x06!y", "\n"}) {
        SCOPED_TRACE(piece);
        m_app->AppendScanText(piece);
        ExpectShowsWhatAFillShows(*document, *edit);
    }
    // Back to expanding for the scans below, as a fresh profile has it.
    m_app->WriteProfileInt("Settings", "Expand Control Chars", 1);

    // Scans of 25 characters up to and past the cap, and on after its cut.
    bool cut = false;
    // Each scan takes 27 characters with its CR LF, so 12500 of them come to 337500 and must cross
    // the cap. Numbers run from 100000 to 112499, which keeps every scan the same length.
    for (int scan = 0; scan < 12500; ++scan) {
        const int before = document->m_strText.GetLength();
        m_app->AppendScanText(Text("SCAN" + std::to_string(100000 + scan) + "-ABCD[ CR][ LF]"));
        // An append without a cut can only lengthen the text, so a shorter one means the cap was
        // hit.
        const bool cutNow = document->m_strText.GetLength() < before;
        cut = cut || cutNow;
        // Comparing means refilling a whole box, so it is done at the cut, at every 2500th scan
        // and at the last one.
        if (cutNow || scan % 2500 == 0 || scan == 12499) {
            SCOPED_TRACE(scan);
            ExpectShowsWhatAFillShows(*document, *edit);
        }
    }
    EXPECT_TRUE(cut);
    // Every scan on its own line, the last one last.
    const QStringList lines = edit->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 3);
    // The text ends in a line break, so the split leaves an empty last entry and the last scan is
    // the one before it.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("SCAN112499-ABCD[ CR][ LF]"));
    EXPECT_EQ(lines.last(), QString());
    // Starts at 1 because the cut can fall inside a line: 10000 characters are 370 lines of 27 and
    // 10 left over, so the first line is a fragment.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i].size(), 25) << i;

    // Typed text stays, and the next scan follows it.
    edit->moveCursor(QTextCursor::End);
    edit->insertPlainText(QStringLiteral("typed"));
    m_app->AppendScanText("NEXT[ CR][ LF]");
    EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("\ntypedNEXT[ CR][ LF]\n")));
    // The fill comes from m_strText, so this also shows that typing in the box reached the
    // document.
    ExpectShowsWhatAFillShows(*document, *edit);
}

TEST_F(ScanWindow, CopyTakesTheSelectedBytes)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    m_app->AppendScanText("first[ CR][ LF]second");
    CScanView* view = View(document);
    EXPECT_FALSE(view->CanCopy());
    QTextCursor cursor = view->Edit()->textCursor();
    cursor.setPosition(2);
    // Positions 2 to 19 run from the "r" of "first" over the break at 15 to the "c" of "second".
    // The clipboard gets CR LF for that one position.
    cursor.setPosition(19, QTextCursor::KeepAnchor);  // the line break is one position
    view->Edit()->setTextCursor(cursor);
    ASSERT_TRUE(view->CanCopy());
    view->OnEditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("rst[ CR][ LF]\r\nsec"));
    // Copying leaves the text as it was.
    EXPECT_EQ(Bytes(document->m_strText), "first[ CR][ LF]\r\nsecond");

    // Copy left the selection in place, so Cut takes the same range and joins "fi" to "ond". The
    // caret stays at 2, where the paste then goes in.
    view->OnEditCut();
    EXPECT_EQ(Bytes(document->m_strText), "fiond");
    QApplication::clipboard()->setText(QStringLiteral("<"));
    view->OnEditPaste();
    EXPECT_EQ(Bytes(document->m_strText), "fi<ond");
}

TEST_F(ScanWindow, AClipboardThatCannotBeOpenedChangesNothing)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    m_app->AppendScanText("keep");
    CScanView* view = View(document);
    view->Edit()->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("held"));
    // Checked before the hook is set, so the refusal below can be put down to the clipboard
    // failing and not to its content.
    ASSERT_TRUE(CScanView::CanPaste());

    MessageBoxRecorder boxes;
    SetClipboardHook([](ClipboardStep) { return false; });
    EXPECT_FALSE(CScanView::CanPaste());  // Paste Text is disabled
    view->OnEditCopy();
    view->OnEditCut();
    view->OnEditPaste();
    // The hook is no part of the fixture and TearDown does not clear it; it also has to go before
    // the clipboard is read below.
    SetClipboardHook({});
    // Copy and Cut say it one way, Paste the other.
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{"Failed to Open Clipboard", "Failed to Open Clipboard",
                                                   "Failed to open Clipboard"}));
    EXPECT_EQ(Bytes(document->m_strText), "keep");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("held"));
}

TEST_F(ScanWindow, ToggleExpandRunsTheRulesAgain)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    CScanView* view = View(document);
    EXPECT_TRUE(view->ExpandBox()->isChecked());
    m_app->AppendScanText("ab[ CR][ LF]cd");
    view->ExpandBox()->click();  // off
    // The default passed is the opposite of the expected value, here and for the second click, so
    // a setting that was never written would fail the check.
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Expand Control Chars", 1), 0);
    // The rules run over the stored text, breaks included: the marker is found again and gets
    // another CR LF in front of the one it had. Every toggle therefore adds one empty line here.
    EXPECT_EQ(Bytes(document->m_strText), "ab[ CR][ LF]\r\n\r\ncd");
    view->ExpandBox()->click();  // on again
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Expand Control Chars", 0), 1);
    EXPECT_EQ(Bytes(document->m_strText), "ab[ CR][ LF]\r\n\r\n\r\ncd");

    view->OnClear();
    EXPECT_EQ(document->m_strText.GetLength(), 0);
    EXPECT_TRUE(view->Edit()->toPlainText().isEmpty());
}

TEST_F(ScanWindow, FontDialogStartsFromTheShownFontAndOffersTheColour)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    CScanView* view = View(document);
    // The stored default face is none of this system's: a fixed-pitch face in its normal style.
    const QFontInfo shown(view->Edit()->font());
    EXPECT_TRUE(QFontDatabase::isFixedPitch(shown.family())) << shown.family().toStdString();
    EXPECT_FALSE(shown.italic());
    EXPECT_EQ(shown.weight(), QFont::Normal);

    // Runs Font... with the modal dialog answered by choose once it is up.
    auto runFont = [&](const std::function<void(QDialog*)>& choose) {
        // Queued before OnFont, which does not return while the dialog is up; the timer fires
        // inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            choose(dialog);
            // A failed ASSERT in choose merely leaves that function, and with the dialog still
            // open OnFont would wait forever.
            if (dialog->isVisible()) dialog->reject();  // a choice that failed half-way
        });
        view->OnFont();
    };
    // Enter in the font chooser's size field, Esc in it: the keys end the whole dialog.
    auto key = [](QDialog* dialog, Qt::Key which) {
        auto* chooser = dialog->findChild<QFontDialog*>();
        ASSERT_NE(chooser, nullptr);
        const QList<QLineEdit*> fields = chooser->findChildren<QLineEdit*>();
        ASSERT_FALSE(fields.isEmpty());
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QCoreApplication::sendEvent(fields.back(), &press);
        EXPECT_FALSE(dialog->isVisible());
        // A font chooser is a dialog itself and could take the key by hiding just itself. isHidden
        // asks about the chooser's own state, where isVisible would be false anyway once the outer
        // dialog closed.
        EXPECT_FALSE(chooser->isHidden()) << "the chooser is part of the dialog";
    };
    // OK (Enter) without a change keeps the font as it was shown.
    runFont([&](QDialog* dialog) { key(dialog, Qt::Key_Return); });
    EXPECT_FALSE(QFontInfo(view->Edit()->font()).italic());
    // The default of -1 is no value the dialog stores, so these checks also show that OK wrote the
    // settings.
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontItalic", -1), 0);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontWeight", -1), 400);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontColor", -1), 0);
    EXPECT_EQ(m_app->GetProfileString("Settings", "FontName"), FromQString(shown.family()));

    // The effects: underline, strike-out and a colour.
    runFont([](QDialog* dialog) {
        auto* chooser = dialog->findChild<QFontDialog*>();
        auto* colours = dialog->findChild<QComboBox*>(CScanViewFontDlg::kColorListName);
        ASSERT_NE(chooser, nullptr);
        ASSERT_NE(colours, nullptr);
        QFont font = chooser->currentFont();
        font.setUnderline(true);
        font.setStrikeOut(true);
        chooser->setCurrentFont(font);
        colours->setCurrentIndex(colours->findText(QStringLiteral("Red")));
        dialog->accept();
    });
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontUnderline", -1), 1);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontStrikeOut", -1), 1);
    // The colour is stored with red in the low byte, so pure red is 0x0000FF and not 0xFF0000.
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontColor", -1), 0x0000FF);
    EXPECT_EQ(view->Edit()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(view->Edit()->font().underline());

    // Cancel (Esc) changes nothing.
    runFont([&](QDialog* dialog) { key(dialog, Qt::Key_Escape); });
    EXPECT_EQ(m_app->GetProfileInt("Settings", "FontColor", -1), 0x0000FF);
    EXPECT_TRUE(view->Edit()->font().strikeOut());
}

TEST_F(ScanWindow, FrameOnlyHidesAndRemembersItsPlace)
{
    CScanDataDoc* document = Open();
    ASSERT_NE(document, nullptr);
    CStickyChildWnd* frame = Frame(document);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_strKey, "Child1");
    EXPECT_TRUE(frame->IsShown()) << "nothing stored: shown";
    EXPECT_TRUE(frame->isVisible());

    frame->setGeometry(40, 30, 300, 200);
    EXPECT_EQ(frame->m_rcRestored, QRect(40, 30, 300, 200));
    frame->close();
    EXPECT_TRUE(frame->isHidden());
    EXPECT_FALSE(frame->IsShown());
    ASSERT_EQ(m_app->m_pScanTemplate->GetFirstDocument(), document) << "closing keeps the document";
    frame->SetVisible(TRUE);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRect(40, 30, 300, 200));
    // Hidden before the document closes, so that the stored Child1View is 0 and the next frame has
    // a hidden state to restore.
    frame->SetVisible(FALSE);

    // The frame goes with the document; the next one opens where it was, hidden.
    m_app->CloseAllDocuments();
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Child1Left", -1), 40);
    // Edges are stored, not sizes: 40 + 300 gives 340 and 30 + 200 gives 230. QRect's own right()
    // would give 339.
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Child1Right", -1), 340);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Child1Bottom", -1), 230);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Child1View", -1), 0);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Child1State", -1), 1);

    // Both pointers are fetched again, since the earlier document and frame went with
    // CloseAllDocuments.
    document = Open();
    ASSERT_NE(document, nullptr);
    frame = Frame(document);
    EXPECT_EQ(frame->m_strKey, "Child1");
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(frame->geometry(), QRect(40, 30, 300, 200));
}

}  // namespace

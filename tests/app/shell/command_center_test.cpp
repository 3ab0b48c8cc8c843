// The Command Center: what it sends reaches the simulated device and the
// answer shows in the scan data window; the history and its stored length;
// the command list panel with its files and Send All.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <chrono>
#include <thread>

#include "app/CommandCenterDlg.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "tests/app/shell/InputOnPty.h"
#include "tests/framework/FileSizeLimit.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// Drives the dialog as a user would, with text, clicks and key events, and checks it from three
// sides: its own widgets, the bytes the simulated device received and the text of the scan window.
// Device traffic takes its own time, so what depends on it is awaited with Until, while the
// history and the list are read right after the click. Each test calls Start before Open. Message
// boxes are caught by a recorder and file prompts by a handler, both set up inside the tests that
// need them.
class CommandCenter : public InputOnPty {
protected:
    // Overwrites the app's pointer without deleting what it held, so a test that opens the dialog
    // a second time deletes the first one itself.
    CCommandCenterDlg& Open()
    {
        m_app->m_pCommandCenter = new CCommandCenterDlg;
        return *static_cast<CCommandCenterDlg*>(m_app->m_pCommandCenter);
    }
    static void Type(CCommandCenterDlg& dialog, const char* text)
    {
        // Sets the whole text at once without key events, so nothing that reacts to single keys,
        // such as completion, takes part.
        dialog.CommandBox()->setEditText(QString::fromLatin1(text));
    }
    static void Click(CCommandCenterDlg& dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static std::vector<std::string> History(CCommandCenterDlg& dialog)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < dialog.CommandBox()->count(); ++i)
            entries.push_back(dialog.CommandBox()->itemText(i).toStdString());
        return entries;
    }
    // A command list file of these bytes in the test's folder; its path.
    QString WriteList(const char* name, const QByteArray& bytes)
    {
        const QString path = m_root.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::vector<std::string> HostFrames()
    {
        std::vector<std::string> frames;
        return frames;
    }
};

TEST_F(CommandCenter, ATypedCommandGoesOutAndTheAnswerShowsInTheScanWindow)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    ASSERT_TRUE(dialog.IsCreated());
    Type(dialog, "REV_QZ?");
    // Enter presses the default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.CommandBox()->lineEdit(), &enter);
    // The history keeps the command as completed: "REV_QZ?" was typed, "REV_QZ?." is stored.
    EXPECT_EQ(History(dialog), (std::vector<std::string>{"REV_QZ?."}));
    EXPECT_TRUE(Until([&] { return TextBytes().find("40101150-003") != std::string::npos; })) << TextBytes();

    // Ending in "!" goes out unchanged and moves to the top.
    Type(dialog, "BEPLVL3!");
    Click(dialog, CCommandCenterDlg::IDC_SEND_COMMAND);
    Type(dialog, "rev_qz?.");
    Click(dialog, CCommandCenterDlg::IDC_SEND_COMMAND);
    // "rev_qz?." takes the place of "REV_QZ?.": the same command in other letter case is one
    // entry, kept in its latest spelling at the top. Compared by case, the history would hold
    // three.
    EXPECT_EQ(History(dialog), (std::vector<std::string>{"rev_qz?.", "BEPLVL3!"}));
}

TEST_F(CommandCenter, DisplayAllSettingsShowsTheWholeListOrSaysTheDeviceWasLost)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    Click(dialog, CCommandCenterDlg::IDC_DISPLAY_ALL);
    EXPECT_EQ(History(dialog), (std::vector<std::string>{"?."}));
    EXPECT_TRUE(Until([&] { return TextBytes().find("P_NAMEIT4600[ACK].") != std::string::npos; })) << TextBytes();
    EXPECT_NE(TextBytes().find("MATCMD1[ACK];"), std::string::npos) << TextBytes();

    // Replies slowed to a byte every 5 ms, and the plug pulled while the list
    // is on its way: what came is no list of the device's settings.
    devsim::FaultSettings slow;
    slow.delayRate = 1;
    slow.delay = std::chrono::milliseconds(5);
    m_sim->SetFaults(slow);
    // The first, complete list is still in the window and contains "MATCMD", so the checks below
    // search only from this offset on.
    const size_t shown = TextBytes().size();
    // The plug is pulled from a second thread because this one is busy with the click and the
    // wait. Nothing between here and the join may leave the test early: destroying a thread that
    // is still joinable ends the process.
    std::thread pull([this] {
        // One deadline for both loops, so the join below returns even if the request or the reply
        // never comes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Searching from index 1 passes over a request at the very start of the received bytes,
        // which is where the first click's stands if nothing came before it. The loop then waits
        // for the second request.
        while (m_sim->Received().find("\x16M\r?.", 1) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t asked = m_sim->BytesToHost();
        // Waits for 40 bytes of the reply, about 200 ms at 5 ms a byte, so that the line drops
        // after the list has begun and before it is complete.
        while (m_sim->BytesToHost() < asked + 40 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_sim->HangUp();
    });
    Click(dialog, CCommandCenterDlg::IDC_DISPLAY_ALL);
    const bool said =
        Until([&] { return TextBytes().find(CCommandCenterDlg::kSettingsLost, shown) != std::string::npos; });
    pull.join();
    EXPECT_TRUE(said) << TextBytes().substr(shown);
    EXPECT_EQ(TextBytes().find("MATCMD", shown), std::string::npos) << TextBytes().substr(shown);
    EXPECT_EQ(std::string(m_app->m_strFailureStatus), CCommandCenterDlg::kSettingsLost);
    // Asking twice leaves one entry, as a repeated command is moved, not added.
    EXPECT_EQ(History(dialog), (std::vector<std::string>{"?."}));
}

TEST_F(CommandCenter, EnterSendsWhatIsTypedEvenWhenAnEarlierCommandStartsWithIt)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    Type(dialog, "REV_QZ?.");
    Click(dialog, CCommandCenterDlg::IDC_SEND_COMMAND);
    ASSERT_EQ(History(dialog), (std::vector<std::string>{"REV_QZ?."}));
    // Earlier traffic already holds commands, so the search at the end starts behind it.
    const size_t sent = m_sim->Received().size();

    // Typed key by key, with the focus, "REV" is the start of the earlier command.
    QLineEdit* edit = dialog.CommandBox()->lineEdit();
    Type(dialog, "");
    dialog.activateWindow();
    edit->setFocus();
    // Activating a window may take a few turns of the event loop, so the focus is awaited before
    // any key is sent.
    ASSERT_TRUE(Until([&] { return edit->hasFocus(); }));
    for (const char letter : std::string("REV")) {
        // The key code is counted from Key_A, so this works for capital letters only: 'R' is 17
        // after 'A' and gives Key_R. The string is the text that the edit field inserts.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (letter - 'A'), Qt::NoModifier, QString(QLatin1Char(letter)));
        QCoreApplication::sendEvent(edit, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    // Had the box completed "REV" to the earlier command, there would still be one entry,
    // "REV_QZ?.", and the wrong command would have gone out.
    EXPECT_EQ(History(dialog), (std::vector<std::string>{"REV.", "REV_QZ?."}));
    EXPECT_TRUE(Until([&] { return m_sim->Received().find("\x16M\rREV.", sent) != std::string::npos; }));
}

TEST_F(CommandCenter, TheCommandLabelShowsItsWholeTextBeforeTheListButton)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(CCommandCenterDlg::IDC_COMMAND_LABEL));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << label->width();
    EXPECT_LE(label->geometry().right(), dialog.GetDlgItem(CCommandCenterDlg::IDC_OPEN_LIST)->geometry().left());
}

TEST_F(CommandCenter, ImagesAreAutoSavedIntoTheUsersPicturesFolderByDefault)
{
    Start();
    // The user's own pictures folder, as the desktop's folder settings name it.
    const QString pictures = m_root.path() + "/Bilder";
    ASSERT_TRUE(QDir().mkpath(m_root.path() + "/config"));
    // Qt's standard paths take the pictures folder from this file in the configuration directory,
    // so it has to be there before the dialog looks up its default.
    QFile dirs(m_root.path() + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_PICTURES_DIR=\"" + pictures + "\"\n").toLocal8Bit());
    // Closing flushes the buffered line to disk, where the dialog's lookup can find it.
    dirs.close();
    CCommandCenterDlg& dialog = Open();
    EXPECT_EQ(dialog.m_strAutoSaveFolder, FromQString(pictures + "/SnapImages"));
    EXPECT_EQ(dialog.GetDlgItemText(CCommandCenterDlg::IDC_FOLDER), dialog.m_strAutoSaveFolder);
    EXPECT_TRUE(dialog.m_bAutoSave);
}

TEST_F(CommandCenter, HistoryIsStoredToItsLengthAndComesBack)
{
    Start();
    for (const int openList : {0, 1}) {
        SCOPED_TRACE(openList);
        m_app->WriteProfileInt("Settings", "DisplaySerialCommandDialogOpenList", openList);
        CCommandCenterDlg& dialog = Open();
        // 60 commands are more than either stored length, 15 or 50, so both passes show the cut.
        for (int i = 0; i < 60; ++i) {
            Type(dialog, ("C" + std::to_string(i) + ".").c_str());
            Click(dialog, CCommandCenterDlg::IDC_SEND_COMMAND);
        }
        ASSERT_EQ(dialog.CommandBox()->count(), 60) << "the box keeps every command of the run";
        dialog.OnCancel();  // the close box
        EXPECT_TRUE(dialog.isHidden());
        // The close box only hides the dialog. Deleting it makes sure that the next one gets its
        // history from the stored settings.
        delete m_app->m_pCommandCenter;
        m_app->m_pCommandCenter = nullptr;

        const int stored = openList ? 50 : 15;
        CCommandCenterDlg& again = Open();
        const std::vector<std::string> entries = History(again);
        ASSERT_EQ(entries.size(), static_cast<size_t>(stored));
        EXPECT_EQ(entries.front(), "C59.");
        // The newest entries are the ones kept: with 15 stored the oldest is C45, with 50 it is
        // C10.
        EXPECT_EQ(entries.back(), "C" + std::to_string(60 - stored) + ".");
        delete m_app->m_pCommandCenter;
        m_app->m_pCommandCenter = nullptr;
        // Overwrites all 50 slots that the longer history uses, so that the next pass does not
        // find this one's commands.
        for (int i = 0; i < 50; ++i)
            m_app->WriteProfileString("Settings", ("SerCmdListPrev" + std::to_string(i)).c_str(), "");
    }
}

TEST_F(CommandCenter, ListPanelFilesEditsAndSendAll)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    EXPECT_TRUE(dialog.IsShrunk());
    const QPoint place = dialog.pos();
    const int narrow = dialog.width();
    // Narrowed by the panel, but never below what shows its whole title: the
    // title in a bold face and at least four title-bar boxes (icon and buttons).
    const int full = dialog.MapDialogRect(QRect(0, 0, 430, 1)).width();
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Command Center");
    EXPECT_GE(narrow, QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 4 * bar);
    // Kept wider, it still shows nothing of the panel.
    QWidget* list = dialog.ScriptList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHidden());
    Click(dialog, CCommandCenterDlg::IDC_SHRINK);
    EXPECT_EQ(dialog.width(), full);
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(dialog.pos(), place);
    EXPECT_EQ(dialog.GetDlgItemText(CCommandCenterDlg::IDC_SHRINK), "Shrink <=");

    MessageBoxRecorder boxes;
    Click(dialog, CCommandCenterDlg::IDC_SEND_ALL);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], CCommandCenterDlg::kLoadFirst);

    // A file with LF ends only loads line for line.
    const QString path = WriteList("list.txt", "BEPLVL3\nREV_QZ?.\nX\n");
    std::vector<CString> prompted;
    // Answers the file prompt in place of a user: it fills in the path and accepts. It refers to
    // locals of this test, so the previous handler is put back at the end.
    FileDialogHandler previous = SetFileDialogHandler([&](CFileDialog& d) {
        d.m_fileName = FromQString(path);
        prompted.push_back(d.m_fileName);
        return IDOK;
    });
    Click(dialog, CCommandCenterDlg::IDC_LOAD);
    ASSERT_EQ(dialog.ScriptList()->count(), 3);
    EXPECT_EQ(dialog.ScriptList()->currentRow(), 0);
    EXPECT_EQ(dialog.m_strScriptFile, FromQString(path));

    // Replace the last line, then send the list as one command.
    dialog.ScriptList()->setCurrentRow(2);
    // With Replace chosen, the insert button overwrites the current row, so the list stays at
    // three lines.
    qobject_cast<QRadioButton*>(dialog.GetDlgItem(CCommandCenterDlg::IDC_REPLACE))->setChecked(true);
    Type(dialog, "BEPPWR1");
    Click(dialog, CCommandCenterDlg::IDC_INSERT);
    EXPECT_EQ(dialog.ScriptList()->item(2)->text(), QStringLiteral("BEPPWR1"));
    // Each line loses its closing "." and the lines are joined by ";", with a single "." at the
    // end: "REV_QZ?." becomes "REV_QZ?" in the middle.
    EXPECT_EQ(std::string(dialog.List().SendAllCommand()), "BEPLVL3;REV_QZ?;BEPPWR1.");
    Click(dialog, CCommandCenterDlg::IDC_SEND_ALL);
    EXPECT_TRUE(Until([&] { return TextBytes().find("40101150-003") != std::string::npos; })) << TextBytes();

    // Saved with CR LF, read back the same.
    Click(dialog, CCommandCenterDlg::IDC_SAVE);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Lines are saved as they stand in the list: "BEPLVL3" gets no "." here, though it would when
    // sent.
    EXPECT_EQ(saved.readAll(), QByteArray("BEPLVL3\r\nREV_QZ?.\r\nBEPPWR1\r\n"));
    Click(dialog, CCommandCenterDlg::IDC_RELOAD);
    // Three again, not six: CR LF counts as one line end and leaves no empty lines between.
    EXPECT_EQ(dialog.ScriptList()->count(), 3);

    // Stepping past the last line says so and starts again.
    dialog.ScriptList()->setCurrentRow(2);
    Click(dialog, CCommandCenterDlg::IDC_SCRIPT_SEND);
    // The recorder has been running since the Send All on the empty list, so this is its second
    // text.
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], CCommandCenterDlg::kEndOfList);
    EXPECT_EQ(dialog.ScriptList()->currentRow(), 0);
    SetFileDialogHandler(previous);
}

TEST_F(CommandCenter, AListsByteOrderMarkNeverReachesTheDevice)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    // The literal is split because a hex escape takes every hex digit that follows: unsplit,
    // "\xBF" would swallow the "BE" of "BEPLVL3".
    const QString path = WriteList("marked.txt", "\xEF\xBB\xBF"
                                                 "BEPLVL3!\r\nREV_QZ?.\r\n");
    FileDialogHandler previous = SetFileDialogHandler([&](CFileDialog& d) {
        d.m_fileName = FromQString(path);
        return IDOK;
    });
    Click(dialog, CCommandCenterDlg::IDC_LOAD);
    ASSERT_EQ(dialog.ScriptList()->count(), 2);
    EXPECT_EQ(dialog.ScriptList()->item(0)->text(), QStringLiteral("BEPLVL3!"));
    const size_t sent = m_sim->Received().size();
    Click(dialog, CCommandCenterDlg::IDC_SCRIPT_SEND);
    // The frame's prefix and the command are matched as one string, so a mark sent between them
    // would make the search fail.
    EXPECT_TRUE(Until([&] { return m_sim->Received().find("\x16M\rBEPLVL3!", sent) != std::string::npos; }))
        << m_sim->Received().substr(sent);
    // Saved, the list is its lines: no mark is added.
    Click(dialog, CCommandCenterDlg::IDC_SAVE);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("BEPLVL3!\r\nREV_QZ?.\r\n"));
    SetFileDialogHandler(previous);
}

TEST_F(CommandCenter, AListThatCannotBeReadOrSavedChangesNothing)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    // Each line is 10 bytes with its CR LF, so the file has 20000, well above the 8192 allowed for
    // the save below.
    const QString path = WriteList("list.txt", QByteArray("BEPLVL3.\r\n").repeated(2000));
    // The handler refers to this variable, so assigning it changes what the next prompt returns.
    QString chosen = path;
    FileDialogHandler previous = SetFileDialogHandler([&](CFileDialog& d) {
        d.m_fileName = FromQString(chosen);
        return IDOK;
    });
    MessageBoxRecorder boxes;
    Click(dialog, CCommandCenterDlg::IDC_LOAD);
    ASSERT_EQ(dialog.ScriptList()->count(), 2000);

    // A folder fails as a file that cannot be opened does: nothing is said.
    chosen = m_root.path();
    Click(dialog, CCommandCenterDlg::IDC_LOAD);
    EXPECT_TRUE(boxes.Texts().empty());
    // A file far too large is refused before it is read.
    chosen = m_root.path() + "/disk.img";
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 3 GiB, 3221225472 bytes, is beyond a 32-bit int, hence the cast before the shift.
        // Resizing sets the length without writing the content.
        ASSERT_TRUE(file.resize(qint64(3) << 30));
    }
    Click(dialog, CCommandCenterDlg::IDC_LOAD);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], CCommandList::TooLargeText(FromQString(chosen)));
    EXPECT_EQ(dialog.ScriptList()->count(), 2000);
    // The refused files have not replaced the name either, so the save below still goes to the
    // list that was loaded.
    EXPECT_EQ(dialog.m_strScriptFile, FromQString(path));

    // A save that does not fit says so, and the file keeps every line.
    Type(dialog, "REV_QZ?.");
    Click(dialog, CCommandCenterDlg::IDC_INSERT);
    {
        // The inner block keeps the limit to the save alone; the file is opened and measured after
        // it.
        FileSizeLimit full(8192);
        if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
        Click(dialog, CCommandCenterDlg::IDC_SAVE);
    }
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], CCommandCenterDlg::kCannotSave);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Still the 2000 lines of 10 bytes from before the insert. A save written straight over the
    // file would have left at most 8192 bytes.
    EXPECT_EQ(saved.size(), 2000 * 10);
    SetFileDialogHandler(previous);
}

}  // namespace

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "tests/framework/qt/ModalWatchdog.h"

namespace {

int argc = 1;
char name[] = "message_box_test";
char* argv[] = {name, nullptr};

// Clicks the button with the given text in the message box once it is up.
void ClickWhenShown(const QString& buttonText, QString* seenText, QString* seenTitle)
{
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            *seenText = box->text();
            *seenTitle = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == buttonText) b->click();
            return;
        }
        ClickWhenShown(buttonText, seenText, seenTitle);
    });
}

}  // namespace

TEST(MessageBox, RecorderSeesExactTextsAndGivesScriptedAnswers)
{
    MessageBoxRecorder recorder;
    recorder.Answer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Failed to Connect to Device.\r\nPull the trigger once and retry.",
                            MB_RETRYCANCEL | MB_ICONEXCLAMATION, "Orvane"),
              IDCANCEL);
    // Without a scripted answer each box takes its default button.
    EXPECT_EQ(AfxMessageBox("No Device Connected", MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(AfxMessageBox("Are you sure that you really want to do this?",
                            MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2),
              IDCANCEL);
    ASSERT_EQ(recorder.Calls().size(), 3u);
    EXPECT_EQ(recorder.Calls()[0].text, "Failed to Connect to Device.\r\nPull the trigger once and retry.");
    EXPECT_EQ(recorder.Calls()[0].caption, "Orvane");
    EXPECT_EQ(recorder.Calls()[0].type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(recorder.Texts()[1], "No Device Connected");
}

TEST(MessageBox, RecordersNest)
{
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        AfxMessageBox("inner");
        EXPECT_EQ(inner.Calls().size(), 1u);
    }
    AfxMessageBox("outer");
    ASSERT_EQ(outer.Calls().size(), 1u);
    EXPECT_EQ(outer.Calls()[0].text, "outer");
}

TEST(MessageBox, ButtonsAndDefaults)
{
    EXPECT_EQ(MessageBoxButtons(MB_OK), (std::vector<int>{IDOK}));
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL | MB_ICONQUESTION), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(MessageBoxButtons(MB_RETRYCANCEL), (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(MessageBoxDefaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBoxDefaultAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxDefaultAnswer(MB_OK | MB_DEFBUTTON3), IDOK);  // no third button: the first
}

TEST(MessageBox, TheRealDialogShowsTheTextAndAnswersTheButtonClicked)
{
    // The test registration's environment reaches the test only in part; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString text, title;
    // Without a caption: the program file's name while there is no application
    // object, then the application's title.
    ClickWhenShown("OK", &text, &title);
    AfxMessageBox("before");
    EXPECT_EQ(title, "message_box_test");
    CWinApp application("Orvane");
    ClickWhenShown("Retry", &text, &title);
    EXPECT_EQ(AfxMessageBox("Comm port unavailable", MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    EXPECT_EQ(text, "Comm port unavailable");
    EXPECT_EQ(title, "Orvane");
    ClickWhenShown("No", &text, &title);
    EXPECT_EQ(AfxMessageBox("Save?", MB_YESNO, "Caption"), IDNO);
    EXPECT_EQ(title, "Caption");
}

// A box the program's own events can settle closes with its answer once they
// have; until then the user's click answers it.
TEST(MessageBox, ABoxSettledByAnEventClosesWithItsAnswer)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool settled = false;
    // The event comes while the box is up.
    QTimer::singleShot(300, [&settled] { settled = true; });
    EXPECT_EQ(AfxMessageBoxUntil(
                  "is not connected.", MB_RETRYCANCEL, "Orvane", nullptr, [&] { return settled; }, IDRETRY),
              IDRETRY);
    EXPECT_TRUE(settled);
    QString text, title;
    ClickWhenShown("Cancel", &text, &title);
    EXPECT_EQ(AfxMessageBoxUntil(
                  "is not connected.", MB_RETRYCANCEL, "Orvane", nullptr, [] { return false; }, IDRETRY),
              IDCANCEL);
    EXPECT_EQ(text, "is not connected.");
}

TEST(MessageBox, ABoxNobodyAnswersFailsItsTestAndIsClosed)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    modal_watchdog::Install(std::chrono::milliseconds(300));
    // Without the watchdog the box would wait for a click until the test's time-out.
    EXPECT_NONFATAL_FAILURE(AfxMessageBox("Nobody answers this", MB_OKCANCEL), "Nobody answers this");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

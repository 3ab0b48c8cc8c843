// The JPEG viewer window with the real display control (the built server,
// registered in a temporary class store) on the offscreen platform: caption,
// layout, resizing, the picture in a grab, independent windows, every way of
// closing, and the failures the user is told about.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/JpegViewerDlg.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/JpegViewers.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

namespace {

// Opens viewers on JPEG files made in a temporary folder and checks them through their widgets,
// grabbed pixels and the recorded message boxes. SetUp registers the display control and writes
// quadrants.jpg, a 40 by 30 picture; a test then passes a path to Open, or creates a viewer
// itself, and acts on the window. A closed viewer's deletion waits for the event queue, so the
// tests call JpegViewers(), which carries out such deletions before it counts, and then look at a
// QPointer. Viewers left open at the end are deleted in TearDown.
class JpegViewerTest : public ClassStoreTest {
protected:
    void SetUp() override
    {
        ClassStoreTest::SetUp();
        // A fatal failure here or in the next line makes gtest skip the test body, so a test can
        // rely on the control and the file being there.
        ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
        ASSERT_EQ(MakeQuadrantJpeg(TempPath("quadrants.jpg"), 40, 30), "");
    }
    void TearDown() override
    {
        // The list is a copy, so deleting while walking it is fine. The viewers go before the base
        // class takes down the class store their controls came from.
        for (CJpegViewerDlg* viewer : JpegViewers())
            delete viewer;
        ClassStoreTest::TearDown();
    }

    static QImage Grab(QWidget* window)
    {
        // Delivers pending layout and paint events first, so the picture shows the window as it is
        // after the last resize.
        QApplication::processEvents();
        return window->grab().toImage();
    }
    static QWidget* Control(CJpegViewerDlg* viewer) { return viewer->GetDlgItem(CJpegViewerDlg::IDC_IMAGE); }

    // As a fixture member it exists before SetUp and until after TearDown, so boxes raised
    // anywhere in the test are recorded.
    MessageBoxRecorder m_messages;
};

TEST_F(JpegViewerTest, ShowsTheFileStretchedOverTheWholeClientAreaAndFollowsResizing)
{
    // The caption is the path as chosen, blanks and accents included.
    ASSERT_TRUE(QDir().mkpath(TempPath("My Pictures")));
    // fromUtf8 needs the escape to be stored as UTF-8 bytes in the narrow literal, so the
    // compiler's execution character set must be UTF-8.
    const QString path = TempPath(QString::fromUtf8("My Pictures/caf\u00e9 shot.jpg"));
    ASSERT_TRUE(QFile::copy(TempPath("quadrants.jpg"), path));

    CJpegViewerDlg* viewer = CJpegViewerDlg::Open(FromQPath(path));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), path);
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    ASSERT_NE(Control(viewer), nullptr);
    EXPECT_EQ(Control(viewer)->geometry(), viewer->rect());
    EXPECT_TRUE(ShowsQuadrants(Grab(viewer), viewer->rect()));

    // One wide and one tall size, neither in the picture's 4:3 shape. Kept in proportion, it would
    // cover only about 347 by 260 of the first and 180 by 135 of the second, so the quadrants
    // would not fill the window.
    for (QSize size : {QSize(500, 260), QSize(180, 400)}) {
        viewer->resize(size);
        const QImage shot = Grab(viewer);
        EXPECT_EQ(viewer->size(), size);
        EXPECT_EQ(Control(viewer)->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_TRUE(ShowsQuadrants(shot, viewer->rect()));
    }
    EXPECT_TRUE(m_messages.Calls().empty());
}

// Sends itself a size change before the dialog's own initialisation has run.
class EarlyResizeViewer : public CJpegViewerDlg {
public:
    bool OnInitDialog() override
    {
        // Only the event claims 600 by 500; the widget keeps its real size. The place is noted
        // before the base initialisation runs, because that moves the control over the whole
        // client area.
        QResizeEvent early(QSize(600, 500), size());
        QApplication::sendEvent(this, &early);
        placeBeforeInit = GetDlgItem(IDC_IMAGE)->geometry();
        return CJpegViewerDlg::OnInitDialog();
    }
    QRect placeBeforeInit;
};

TEST_F(JpegViewerTest, ASizeChangeBeforeInitialisationLeavesTheControlWhereTheTemplatePutIt)
{
    auto* viewer = new EarlyResizeViewer;
    // Open would make a plain CJpegViewerDlg, so the test does its steps by hand: the path is set
    // before Create, which runs OnInitDialog. TearDown deletes this viewer, as the list finds
    // derived classes too.
    viewer->m_strPath = FromQString(TempPath("quadrants.jpg"));
    ASSERT_TRUE(viewer->Create());
    EXPECT_EQ(viewer->placeBeforeInit, viewer->MapDialogRect(QRect(7, 7, 306, 225)));
    EXPECT_EQ(Control(viewer)->geometry(), viewer->rect());
    // In dialog units the template leaves 7 around the control: 7 + 306 + 7 = 320 across and 7 +
    // 225 + 7 = 239 down. Filling the client area must not change the dialog's own size.
    EXPECT_EQ(viewer->size(), viewer->MapDialogRect(QRect(0, 0, 320, 239)).size());
}

TEST_F(JpegViewerTest, TwoFilesGiveTwoIndependentViewers)
{
    const QString blue = TempPath("blue.jpg");
    ASSERT_EQ(MakeSolidJpeg(blue, Qt::blue), "");
    QPointer<CJpegViewerDlg> first = CJpegViewerDlg::Open(FromQString(TempPath("quadrants.jpg")));
    QPointer<CJpegViewerDlg> second = CJpegViewerDlg::Open(FromQString(blue));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(JpegViewers().size(), 2u);
    EXPECT_EQ(first->windowTitle(), TempPath("quadrants.jpg"));
    EXPECT_EQ(second->windowTitle(), blue);
    EXPECT_NE(Control(first), Control(second));

    first->close();
    // This call also carries out the pending deletion, so it has to come before the check that the
    // first pointer has become null.
    EXPECT_EQ(JpegViewers().size(), 1u);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(PixelIs(Grab(second), second->rect().center(), Qt::blue));
}

// With no place of its own it opens over the main window, not in the screen's
// corner, and stays above it as its dialog: the window manager is told the main
// window is the one it belongs to, so activating that one does not cover it.
TEST_F(JpegViewerTest, AViewerOpensCentredOnTheMainWindowAndStaysAboveIt)
{
    QWidget main;
    main.setGeometry(QRect(150, 100, 700, 520));
    main.show();
    AfxSetMainWnd(&main);
    QPointer<CJpegViewerDlg> viewer = CJpegViewerDlg::Open(FromQString(TempPath("quadrants.jpg")));
    // Cleared as soon as the viewer is open, because main is a local and the global pointer must
    // not outlive it, even if an assertion below ends the test early.
    AfxSetMainWnd(nullptr);
    ASSERT_FALSE(viewer.isNull());
    QApplication::processEvents();
    EXPECT_EQ(viewer->frameGeometry().center(), main.frameGeometry().center());
    EXPECT_NE(viewer->pos(), QPoint(0, 0));
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), main.windowHandle());
    EXPECT_EQ(viewer->parentWidget(), nullptr);  // it goes when it is closed, not with the main window
}

TEST_F(JpegViewerTest, EveryWayOfClosingDestroysTheWindowAndDeletesTheViewer)
{
    // Builds a closing action from a key code. The code is captured by value since the inner
    // lambda outlives this call, and the event goes straight to the viewer, so keyboard focus
    // plays no part.
    auto key = [](int code) {
        return [code](CJpegViewerDlg* viewer) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QApplication::sendEvent(viewer, &press);
        };
    };
    const struct {
        const char* what;
        std::function<void(CJpegViewerDlg*)> close;
    } ways[] = {
        {"close box", [](CJpegViewerDlg* viewer) { viewer->close(); }},
        {"ESC", key(Qt::Key_Escape)},
        {"Enter", key(Qt::Key_Return)},
        // Closed twice before the deletion is done: deleted once.
        {"closed twice",
         [](CJpegViewerDlg* viewer) {
             viewer->OnCancel();
             viewer->OnOK();
         }},
        // The program quits with the viewer open.
        {"quit",
         [](CJpegViewerDlg*) {
             // quit() has no effect before an event loop runs, so the timer calls it from inside
             // exec().
             QTimer::singleShot(0, qApp, &QCoreApplication::quit);
             QApplication::exec();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QPointer<CJpegViewerDlg> viewer = CJpegViewerDlg::Open(FromQString(TempPath("quadrants.jpg")));
        ASSERT_FALSE(viewer.isNull());
        // Closing the last viewer must not end the program, which Qt would otherwise do when no
        // other such window is visible.
        EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose));
        way.close(viewer);
        EXPECT_TRUE(JpegViewers().empty());
        EXPECT_TRUE(viewer.isNull());
    }
}

TEST_F(JpegViewerTest, AFileTheControlCannotLoadLeavesItEmptyAndReportsNothing)
{
    const QString bad = TempPath("notes.jpg");
    ASSERT_TRUE(WriteTextFile(bad, "This is no picture.\n"));
    CJpegViewerDlg* viewer = CJpegViewerDlg::Open(FromQString(bad));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), bad);
    const QImage shot = Grab(viewer);
    // The corner pixel stands for the empty control, which covers the whole client area. Every
    // ninth pixel in both directions is compared with it, so a picture drawn there would show up
    // as a difference.
    const QRgb background = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 9)
        for (int x = 0; x < shot.width(); x += 9)
            ASSERT_EQ(shot.pixel(x, y), background) << x << "," << y;
    EXPECT_TRUE(m_messages.Calls().empty());
}

TEST_F(JpegViewerTest, AFileThatDoesNotOpenOrAControlThatIsNotRegisteredIsReportedAndNoWindowIsMade)
{
    const QString missing = TempPath("missing.jpg");
    EXPECT_EQ(CJpegViewerDlg::Open(FromQString(missing)), nullptr);
    // The order fixes the indexes below: the missing file gives the first message, then an
    // existing file fails for want of the control and gives the second. SetUp registers the
    // control again for the next test.
    ASSERT_EQ(CallImgPaneServer("DllUnregisterServer"), S_OK);
    EXPECT_EQ(CJpegViewerDlg::Open(FromQString(TempPath("quadrants.jpg"))), nullptr);
    EXPECT_TRUE(JpegViewers().empty());
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(m_messages.Calls().size(), 2u);
    EXPECT_EQ(m_messages.Calls()[0].text, FromQString("Cannot open " + missing + ": No such file or directory."));
    EXPECT_EQ(m_messages.Calls()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(m_messages.Calls()[1].text,
              "The image display control could not be created: class {9351934D-7F8D-11D4-B354-DBCDCF6AE075} is not "
              "registered.");
    EXPECT_EQ(m_messages.Calls()[1].type, MB_OK | MB_ICONSTOP);
}

}  // namespace

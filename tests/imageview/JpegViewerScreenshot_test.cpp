// The JPEG viewer drawn by a real X server (Xvfb), resized by the window
// system, and kept as a picture for a person to look at:
// build/artifacts/jpeg-viewer.png. What the screen shows inside the window is
// the stretched picture. Without Xvfb the test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/JpegViewerDlg.h"
#include "tests/framework/qt/XvfbTestMain.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

namespace {

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

class JpegViewerScreenshot : public ClassStoreTest {};

TEST_F(JpegViewerScreenshot, TheResizedViewerUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
    const QString path = TempPath("quadrants.jpg");
    ASSERT_EQ(MakeQuadrantJpeg(path, 64, 48), "");
    MessageBoxRecorder messages;
    CJpegViewerDlg* viewer = CJpegViewerDlg::Open(FromQString(path));
    ASSERT_NE(viewer, nullptr);
    Settle(300);
    viewer->resize(560, 240);
    Settle(700);

    const QImage picture = viewer->screen()->grabWindow(viewer->winId()).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(560, 240));
    EXPECT_TRUE(ShowsQuadrants(picture, picture.rect()));

    const QString folder = QStringLiteral(ORV_BINARY_DIR "/../artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(picture.save(folder + "/jpeg-viewer.png"));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.Calls().empty());
}

}  // namespace

// Files dropped on the main window from a file manager open as File > Open
// opens them: a bitmap or TDX file in an image window, a JPEG in the viewer.
// The drop is delivered as the window system delivers it: to the widget under
// the pointer, or the nearest one above it that takes drops.
#include <QApplication>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QUrl>

#include "framework/CFile.h"
#include "imaging/Tdx.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/JpegViewers.h"
#include "tests/imageview/documents/ImageDocFixture.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

using namespace imagedoctest;

namespace {

class FileDrop : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        App().LoadProfileSettings(CCaptureApp::kRecentFiles);
        // As the start-up has it (startup_windows_test holds it there).
        m_frame->setAcceptDrops(true);
        ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
    }
    void TearDown() override
    {
        for (CJpegViewerDlg* viewer : JpegViewers())
            delete viewer;
        ImageDocFixture::TearDown();
    }

    QString Path(const QString& name) const { return QString::fromStdString(Folder()) + "/" + name; }

    QString Bitmap(const QString& name)
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(Path(name), "BMP"));
        return Path(name);
    }

    QString Tdx(const QString& name)
    {
        CTdx tdx;
        EXPECT_TRUE(tdx.CreateGray(CSize(5, 3)));
        CFile file;
        EXPECT_TRUE(file.Open(FromQPath(Path(name)), CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(tdx.Write(&file));
        return Path(name);
    }

    QString Jpeg(const QString& name)
    {
        EXPECT_EQ(MakeQuadrantJpeg(Path(name), 20, 10), "");
        return Path(name);
    }

    // The widget that gets a drag over the frame at a point: the one under the
    // pointer, else the nearest above it that takes drops.
    QWidget* DropTarget(QPoint at) const
    {
        QWidget* widget = m_frame->childAt(at);
        while (widget && widget != m_frame && !widget->acceptDrops())
            widget = widget->parentWidget();
        return widget ? widget : m_frame;
    }

    // A drag of the mime data entering the frame's middle and dropped there;
    // whether the window took it. The queued opens are run.
    bool Drop(const QMimeData& data, QPoint at = {})
    {
        if (at.isNull()) at = m_frame->MDIClient()->geometry().center();
        QWidget* target = DropTarget(at);
        const QPoint local = target->mapFrom(m_frame, at);
        QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted() || !target->acceptDrops()) return false;
        QDropEvent drop(QPointF(local), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }

    static std::unique_ptr<QMimeData> Files(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
};

TEST_F(FileDrop, BitmapTdxAndJpegOpenEachInItsWindow)
{
    const QString bmp = Bitmap("dropped.bmp"), tdx = Tdx("dropped.tdx"), jpeg = Jpeg("dropped.jpg");
    ASSERT_TRUE(Drop(*Files({bmp, tdx, jpeg})));

    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{bmp.toStdString()});
    EXPECT_EQ(Paths(Tdxs()), std::vector<std::string>{tdx.toStdString()});
    const std::vector<CJpegViewerDlg*> viewers = JpegViewers();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0]->windowTitle(), jpeg);
    EXPECT_TRUE(viewers[0]->isVisible());
    // As File > Open, each goes first in the recent-file list.
    ASSERT_GE(App().GetRecentFiles().GetSize(), 2);
    EXPECT_EQ(App().GetRecentFiles()[0], FromQPath(tdx));
    EXPECT_EQ(App().GetRecentFiles()[1], FromQPath(bmp));
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(FileDrop, AFileDroppedOnAnOpenWindowOrTheScanWindowReachesTheFrame)
{
    App().OpenScanDataWindow();
    QWidget* scan = GetTemplateFrame(App().ScanDataTemplate());
    ASSERT_NE(scan, nullptr);
    scan->show();
    ASSERT_NE(App().OpenDocumentFile(FromQPath(Bitmap("open.bmp"))), nullptr);
    QWidget* image = GetTemplateFrame(Bitmaps());
    ASSERT_NE(image, nullptr);
    QApplication::processEvents();
    int n = 0;
    for (QWidget* window : {scan, image}) {
        const QString name = QStringLiteral("over window %1.bmp").arg(++n);
        const QPoint middle = window->mapTo(m_frame, window->rect().center());
        EXPECT_EQ(DropTarget(middle), m_frame) << DropTarget(middle)->metaObject()->className();
        EXPECT_TRUE(Drop(*Files({Bitmap(name)}), middle));
        EXPECT_EQ(App().GetRecentFiles()[0], FromQPath(Path(name)));
    }
}

TEST_F(FileDrop, NoLocalFileNoDrop)
{
    QMimeData text;
    text.setText("/not/a/drop.bmp");
    EXPECT_FALSE(Drop(text));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/picture.bmp")});
    EXPECT_FALSE(Drop(remote));
    EXPECT_TRUE(Bitmaps()->GetDocuments().empty());
    EXPECT_TRUE(m_boxes.Calls().empty());
}

}  // namespace

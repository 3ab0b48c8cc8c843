// The File menu's document items in the program's own frame: the recent-file
// list that File > Open, the command line and Save As fill (eight entries, kept
// in the profile, shown in the File menu, a missing file dropped when chosen),
// and File > Close of the active image or scan window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/RecentFileMenu.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

class RecentFiles : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Start();
    }
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        if (m_app) m_app->CloseAllDocuments();
        MainFrameFixture::TearDown();
    }
    // The program's frame and templates, the list read from the profile as at start-up.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        m_frame->show();
        App().RegisterDocTemplates();
        App().LoadProfileSettings(CCaptureApp::kRecentFiles);
    }
    // The program again, as the next run finds the profile.
    void Restart()
    {
        m_app->CloseAllDocuments();
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        m_app.reset();
        Start();
    }
    QString Picture(const QString& name)
    {
        const QString path = m_root.path() + "/" + name;
        QImage image(8, 6, QImage::Format_Indexed8);
        image.setColorCount(256);
        for (int i = 0; i < 256; ++i)
            image.setColor(i, qRgb(i, i, i));
        image.fill(7);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    // File > Open with the prompt answering path.
    void Open(const QString& path)
    {
        SetFileDialogHandler([path](CFileDialog& dialog) {
            dialog.m_fileName = FromQString(path);
            return IDOK;
        });
        m_frame->SendCommand(ID_FILE_OPEN);
    }
    // The File menu's recent-file items as the user sees them when it opens.
    std::vector<std::string> Shown()
    {
        QMenu* file = m_frame->FindPopup(m_frame->ShownMenu(), "File");
        EXPECT_NE(file, nullptr);
        if (!file) return {};
        m_frame->UpdatePopup(file);
        std::vector<std::string> out;
        for (QAction* a : file->actions())
            if (IsRecentFileCommand(a->objectName().toUInt()))
                out.push_back((a->isEnabled() ? "" : "(off) ") + a->text().toStdString());
        return out;
    }
    static std::string Item(int n, const QString& path)
    {
        return std::string(RecentFileMenuText(n - 1, FromQString(path)));
    }
    size_t Bitmaps() const { return m_app->m_pBitmapTemplate->GetDocuments().size(); }
};

TEST_F(RecentFiles, OpenedFilesGoFirstEightAreKeptAndTheNextRunShowsThem)
{
    MessageBoxRecorder boxes;
    EXPECT_EQ(Shown(), std::vector<std::string>{"(off) Recent File"});
    std::vector<QString> paths;
    for (int i = 1; i <= 9; ++i)
        paths.push_back(Picture(QString("picture %1.bmp").arg(i)));
    for (const QString& path : paths)
        Open(path);
    ASSERT_EQ(Bitmaps(), 9u);
    // The newest first, the ninth one back gone; each item opens its file.
    std::vector<std::string> expected;
    for (int n = 1; n <= 8; ++n)
        expected.push_back(Item(n, paths[9 - n]));
    EXPECT_EQ(Shown(), expected);
    QSettings profile(ProfilePath(), QSettings::IniFormat);
    EXPECT_EQ(profile.value("Recent File List/File1").toString(), paths[8]);
    EXPECT_EQ(profile.value("Recent File List/File8").toString(), paths[1]);
    EXPECT_FALSE(profile.contains("Recent File List/File9"));

    // Opening a listed file again moves it to the top.
    m_app->CloseAllDocuments();
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_MRU_FILE1 + 4));  // picture 5
    ASSERT_EQ(Bitmaps(), 1u);
    EXPECT_EQ(m_app->m_pBitmapTemplate->GetFirstDocument()->GetPathName(), FromQString(paths[4]));
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], Item(1, paths[4]));
    EXPECT_EQ(shown[1], Item(2, paths[8]));

    Restart();
    EXPECT_EQ(Shown(), shown);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(RecentFiles, TheCommandLineAndSaveAsAddAndAMissingFileIsDroppedWithTheMessage)
{
    MessageBoxRecorder boxes;
    const QString first = Picture("first.bmp"), gone = Picture("gone.bmp");
    ASSERT_NE(m_app->OpenDocumentFile(FromQString(gone)), nullptr);  // as the command line opens it
    CDocument* document = m_app->OpenDocumentFile(FromQString(first));
    ASSERT_NE(document, nullptr);
    const QString saved = m_root.path() + "/saved as.bmp";
    ASSERT_TRUE(document->DoSave(FromQString(saved)));
    EXPECT_EQ(Shown(), (std::vector<std::string>{Item(1, saved), Item(2, first), Item(3, gone)}));

    m_app->CloseAllDocuments();
    ASSERT_TRUE(QFile::remove(gone));
    m_frame->SendCommand(ID_FILE_MRU_FILE1 + 2);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(std::string(boxes.Calls()[0].text),
              "Unable to open " + gone.toStdString() + ".\r\nNo such file or directory.");
    EXPECT_EQ(Bitmaps(), 0u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Item(1, saved), Item(2, first)}));
    QSettings profile(ProfilePath(), QSettings::IniFormat);
    EXPECT_FALSE(profile.contains("Recent File List/File3"));
}

// Opening a file whose window is open, by File > Open, by a second program's
// hand-over or by another name of the same file, makes no second window: that
// one comes to the front, restored, the checked one of the Window menu.
TEST_F(RecentFiles, AFileOpenedAgainBringsItsOneWindowToTheFront)
{
    MessageBoxRecorder boxes;
    const QString first = Picture("first.bmp"), second = Picture("second.bmp");
    Open(first);
    Open(second);
    ASSERT_EQ(Bitmaps(), 2u);
    QMdiArea* area = m_frame->MDIClient();
    CDocument* document = m_app->FindOpenDocument(FromQString(first));
    ASSERT_NE(document, nullptr);
    QWidget* window = document->GetFirstView()->GetParentFrame();
    auto checkedInWindowMenu = [&] {
        QMenu* menu = m_frame->FindPopup(m_frame->ShownMenu(), "Window");
        EXPECT_NE(menu, nullptr);
        if (!menu) return std::string();
        m_frame->UpdatePopup(menu);
        for (QAction* item : menu->actions())
            if (item->isCheckable() && item->isChecked()) return item->text().toStdString();
        return std::string("none");
    };
    EXPECT_EQ(checkedInWindowMenu(), "&2 second.bmp");

    ASSERT_TRUE(QFile::link(m_root.path(), m_root.path() + "/linked"));
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"File > Open", [&] { Open(first); }},
        {"handed over", [&] { m_app->OpenHandedFile(FromQString(first)); }},
        {"through a link to its folder", [&] { Open(m_root.path() + "/linked/first.bmp"); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Open(second);
        window->showMinimized();
        way.open();
        EXPECT_EQ(Bitmaps(), 2u);
        EXPECT_EQ(area->subWindowList().size(), 2);
        EXPECT_EQ(area->activeSubWindow(), window);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(checkedInWindowMenu(), "&1 first.bmp");
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST(RecentFileMenuText, LongPathsKeepTheirNameAndAmpersandsShow)
{
    EXPECT_EQ(std::string(RecentFileMenuText(0, "/tmp/a.bmp")), "&1 /tmp/a.bmp");
    EXPECT_EQ(std::string(RecentFileMenuText(7, "/home/me/R&D/shot.bmp")), "&8 /home/me/R&&D/shot.bmp");
    EXPECT_EQ(std::string(RecentFileMenuText(1, "/home/someone/Pictures/SnapImages/Image_0001.BMP")),
              "&2 /.../SnapImages/Image_0001.BMP");
    EXPECT_EQ(std::string(RecentFileMenuText(2, "/a/an-extremely-long-file-name-of-a-picture.bmp")),
              "&3 /.../an-extremely-long-file-name-of-a-picture.bmp");
}

// File > Close closes the active window as its close box does: an image
// document goes with it, the scan data window only hides.
TEST_F(RecentFiles, FileCloseClosesTheActiveImageWindowAndHidesTheScanWindow)
{
    MessageBoxRecorder boxes;
    QAction* close = m_frame->CommandAction(ID_FILE_CLOSE);
    EXPECT_FALSE(m_frame->SendCommand(ID_FILE_CLOSE));  // nothing open
    EXPECT_FALSE(close->isEnabled());

    CDocument* scan = m_app->OpenScanDataWindow();
    ASSERT_NE(scan, nullptr);
    QWidget* scanFrame = scan->GetFirstView()->GetParentFrame();
    scanFrame->show();
    Open(Picture("one.bmp"));
    Open(Picture("two.bmp"));
    ASSERT_EQ(Bitmaps(), 2u);
    QMdiArea* area = m_frame->MDIClient();
    CDocument* two = m_app->m_pBitmapTemplate->GetDocuments().back().get();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(two->GetFirstView()->GetParentFrame()));
    QMenu* file = m_frame->FindPopup(m_frame->ShownMenu(), "File");
    ASSERT_NE(file, nullptr);
    m_frame->UpdatePopup(file);
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(m_frame->SendCommand(ID_FILE_CLOSE));
    QApplication::processEvents();
    ASSERT_EQ(Bitmaps(), 1u);
    EXPECT_EQ(m_app->m_pBitmapTemplate->GetFirstDocument()->GetTitle(), "one.bmp");

    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(scanFrame));
    EXPECT_TRUE(m_frame->SendCommand(ID_FILE_CLOSE));
    QApplication::processEvents();
    EXPECT_FALSE(scanFrame->isVisible());
    EXPECT_EQ(m_app->ScanDataTemplate()->GetFirstDocument(), scan);
    EXPECT_EQ(Bitmaps(), 1u);
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace

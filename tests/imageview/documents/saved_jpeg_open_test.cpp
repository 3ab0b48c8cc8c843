// The JPEGs the program saves open again: a device image saved as "mysnap.jpg"
// is written as MYSNAP.JPG, and once its window has closed File > Open and the
// recent-file list show that file in the JPEG viewer, not as a bitmap.
#include <QFileInfo>

#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/JpegViewers.h"
#include "tests/imageview/documents/ImageDocFixture.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

using namespace imagedoctest;

namespace {

class SavedJpegs : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
        App().LoadProfileSettings(CCaptureApp::kRecentFiles);
    }
    void TearDown() override
    {
        for (CJpegViewerDlg* viewer : JpegViewers())
            delete viewer;
        ImageDocFixture::TearDown();
    }
    // The one viewer open, on path; closed again.
    void ExpectOneViewerOn(const std::string& path)
    {
        const std::vector<CJpegViewerDlg*> viewers = JpegViewers();
        ASSERT_EQ(viewers.size(), 1u);
        EXPECT_EQ(viewers[0]->windowTitle().toStdString(), path);
        EXPECT_TRUE(viewers[0]->isVisible());
        delete viewers[0];
    }
};

TEST_F(SavedJpegs, ADeviceImageSavedAsJpegOpensAgainInTheViewer)
{
    CDibDoc* document = DeviceImage(6, imagetest::Gradient(37, 21), 37, 21);
    Type(InFolder("mysnap.jpg"), 1);
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_SAVE_AS));
    const std::string saved = InFolder("MYSNAP.JPG");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
    if (imagetest::HaveTool("identify")) {
        EXPECT_EQ(imagetest::RunCommand("identify -format %m '" + saved + "'").output, "JPEG");
    }
    // While its window is open the saved file is that window's document.
    EXPECT_EQ(App().OpenDocumentFile(saved.c_str()), document);
    ASSERT_TRUE(Command(document, orv::res::ID_FILE_CLOSE));
    QApplication::processEvents();
    ASSERT_TRUE(Bitmaps()->GetDocuments().empty());

    Type(saved);
    App().OnFileOpen();
    ExpectOneViewerOn(saved);
    ASSERT_FALSE(App().GetRecentFiles().IsEmpty());
    ASSERT_EQ(std::string(App().GetRecentFiles()[0]), saved);
    EXPECT_TRUE(App().OpenRecentFile(0));
    ExpectOneViewerOn(saved);
    // The entry stays in the list; nothing was taken for a bitmap.
    EXPECT_EQ(std::string(App().GetRecentFiles()[0]), saved);
    EXPECT_TRUE(Bitmaps()->GetDocuments().empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

}  // namespace

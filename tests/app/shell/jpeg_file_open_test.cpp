// File > Open of the application on JPEG files: a name ending in ".jpg" or
// ".jpeg", in any case, opens a JPEG viewer over the real display control;
// any other name goes to the document templates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/JpegViewerDlg.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/JpegViewers.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

namespace {

class JpegFileOpen : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The store of the fixture's configuration folder.
        ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
    }
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        for (CJpegViewerDlg* viewer : JpegViewers())
            delete viewer;
        ShellFixture::TearDown();
    }

    // File > Open with the prompt answering the name (empty: Cancel).
    void OpenFromPrompt(const QString& name)
    {
        SetFileDialogHandler([name](CFileDialog& dialog) {
            if (name.isEmpty()) return IDCANCEL;
            dialog.m_fileName = FromQString(name);
            return IDOK;
        });
        App().OnFileOpen();
    }
};

TEST_F(JpegFileOpen, JpegNamesOpenAViewerAndOtherNamesDoNot)
{
    MessageBoxRecorder messages;
    const struct {
        const char* name;
        bool viewer;
    } cases[] = {
        {"photo.jpg", true},      {"photo.jpeg", true},
        {"PHOTO.JPG", true},      {"Photo.JpEg", true},  // as the program saves them, or any other case
        {"photo.jpg.bmp", false},  // a bitmap saved from "photo.jpg": the document templates get it
        {"photo.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(DataDir()).filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(MakeQuadrantJpeg(path, 20, 10), "");
        OpenFromPrompt(path);
        const std::vector<CJpegViewerDlg*> viewers = JpegViewers();
        ASSERT_EQ(viewers.size(), c.viewer ? 1u : 0u);
        if (c.viewer) {
            EXPECT_EQ(viewers[0]->windowTitle(), path);
            EXPECT_TRUE(viewers[0]->isVisible());
            delete viewers[0];
        }
    }
    // Cancel opens nothing.
    OpenFromPrompt(QString());
    EXPECT_TRUE(JpegViewers().empty());
    EXPECT_TRUE(messages.Calls().empty());
}

}  // namespace

// The document helpers and the file prompt, over a small application with the
// program's three document types.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <set>

#include "app/FilePrompt.h"
#include "app/TempFileNames.h"
#include "app/TemplateDocuments.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// The strings argument packs its fields between newlines: in the calls below the fourth field is
// the text of the file type and the fifth its extension, and the leading newline leaves the first
// field empty. The three lambdas are the factories for document, frame and view.
CDocTemplate* MakeTemplate(UINT id, const char* strings)
{
    return new CDocTemplate(
        id, strings, [] { return new CDocument; }, [] { return new CMDIChildWnd; }, [] { return new CView; });
}

// Each test gets its own application, so documents and settings do not carry over. The order in
// which SetUp adds the templates matters, because the tests address them by position.
class Utilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Settings go to a file in the test's own temporary folder, which keeps the values written
        // below from reaching the next test.
        m_app.SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
        // Template(0) is the bitmap type, which the file dialog numbers 1; Tdx is Template(1) and
        // number 2, Scan is Template(2) and number 3.
        m_app.AddDocTemplate(MakeTemplate(3, "\nPicture\nPicture\nBitmap Files (*.bmp)\n.bmp\nOrvane.Bitmap\nBitmap"));
        m_app.AddDocTemplate(MakeTemplate(4, "\nTdx\nTdx\nTDX Files (*.tdx)\n.tdx\nOrvane.Tdx\nTDX Image"));
        m_app.AddDocTemplate(MakeTemplate(5, "\nScan\nScan\nText Files (*.txt)\n.txt\n\n"));
    }
    // The handler is set through a free function and so outlives the fixture, while the lambdas
    // capture locals of the test by reference. Clearing it here keeps a later prompt from calling
    // into a dead stack frame.
    void TearDown() override { SetFileDialogHandler(nullptr); }

    // The index counts from zero, and the returned pointer stays owned by the application's
    // template list.
    CDocTemplate* Template(int index) const { return m_app.GetDocTemplates()[static_cast<size_t>(index)].get(); }

    // Declared before m_app and therefore destroyed after it, so the folder with the profile file
    // is still there while the application shuts down.
    QTemporaryDir m_root;
    CWinApp m_app{"Orvane"};
};

TEST_F(Utilities, TempNamesAreFreshPrivateAndLeaveNoFile)
{
    std::set<CString> names;
    // "tmp", one to four uppercase hexadecimal digits, then the extension that was passed without
    // its dot.
    const QRegularExpression form(QStringLiteral("^tmp[0-9A-F]{1,4}\\.bmp$"));
    for (int i = 0; i < 20; ++i) {
        CString name;
        MakeTempFileName(name, "bmp");
        const QFileInfo info(ToQString(name));
        EXPECT_TRUE(form.match(info.fileName()).hasMatch()) << name;
        EXPECT_FALSE(info.exists()) << name;
        EXPECT_EQ(FromQString(info.absolutePath()), PrivateTempFolder());
        names.insert(name);
    }
    // The set drops duplicates, so 20 entries mean that no name came twice, although no file was
    // there to mark an earlier name as taken.
    EXPECT_EQ(names.size(), 20u);
    const CString folder = PrivateTempFolder();
    EXPECT_TRUE(ToQString(folder).startsWith(QDir::tempPath() + "/"));
    struct stat info {};
    ASSERT_EQ(stat(folder, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps only the permission bits; 0700 gives the owner full access and group and
    // others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
}

TEST_F(Utilities, NewDocumentWithTempNameAndTheTemplateFrame)
{
    EXPECT_EQ(GetTemplateFrame(Template(0)), nullptr);
    CDocument* document = NewDocumentWithTempName(Template(0));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetPathName().Right(4) == ".bmp") << document->GetPathName();
    EXPECT_EQ(document->GetTitle(), document->GetPathName());
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(m_app.GetRecentFiles().IsEmpty());  // not put on the recent-file list
    QWidget* frame = GetTemplateFrame(Template(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, document->GetFirstView()->GetParentFrame());
    EXPECT_TRUE(frame->isVisible());
    // The lookup goes by template: an open bitmap document yields no frame for the Tdx type.
    EXPECT_EQ(GetTemplateFrame(Template(1)), nullptr);

    // Closing the document's frame closes the document.
    frame->close();
    EXPECT_EQ(Template(0)->GetFirstDocument(), nullptr);
    // Delivers pending deleteLater requests now, while the fixture's application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Utilities, ActiveDocumentTitleFollowsTheActiveFrame)
{
    EXPECT_TRUE(GetActiveDocumentTitle().IsEmpty());  // no main window
    QMainWindow main;
    auto* area = new QMdiArea;
    // The main window takes ownership of the area, so the test never deletes it.
    main.setCentralWidget(area);
    main.show();
    AfxSetMainWnd(&main);
    EXPECT_TRUE(GetActiveDocumentTitle().IsEmpty());  // no frame
    CDocument* first = NewDocumentWithTempName(Template(0));
    CDocument* second = NewDocumentWithTempName(Template(1));
    ASSERT_TRUE(first && second);
    // The second document was created last, so activating the first one shows that the title
    // follows activation and not creation order. The static_cast relies on the frame being a
    // QMdiSubWindow.
    area->setActiveSubWindow(static_cast<QMdiSubWindow*>(GetTemplateFrame(Template(0))));
    EXPECT_EQ(GetActiveDocumentTitle(), first->GetTitle());
    area->setActiveSubWindow(static_cast<QMdiSubWindow*>(GetTemplateFrame(Template(1))));
    EXPECT_EQ(GetActiveDocumentTitle(), second->GetTitle());
    m_app.CloseAllDocuments();
    EXPECT_TRUE(GetActiveDocumentTitle().IsEmpty());
    // main is a local variable, so the global pointer to it must be cleared before it goes out of
    // scope.
    AfxSetMainWnd(nullptr);
}

TEST_F(Utilities, PromptOffersEveryTypeAndRemembersFolderAndType)
{
    m_app.WriteProfileString("Settings", "InitDir", "/data/images/");
    m_app.WriteProfileInt("Settings", "LastExt", 1);
    const CString chosenFolder = FromQString(m_root.path()) + "/";
    // Starts as an open dialog, so the later check that m_bOpenFileDialog is false can pass only
    // if the handler has replaced it.
    CFileDialog seen(TRUE);
    SetFileDialogHandler([&](CFileDialog& dialog) {
        // Copied before the answer is filled in, so seen keeps what the prompt offered, such as
        // the name "start".
        seen = dialog;
        dialog.m_fileName = chosenFolder + "capture";  // no extension typed
        // Filter indexes count from 1, so 2 selects m_filters[1], "*.tdx", and "capture" comes
        // back as "capture.tdx".
        dialog.m_filterIndex = 2;                      // the TDX type
        return IDOK;
    });
    CString name = "start";
    ASSERT_TRUE(PromptFileName(name, kSaveFileTitle, OFN_PATHMUSTEXIST, FALSE, nullptr));
    // One filter for each of the three templates, in the order they were added, followed by the
    // entry for all files.
    ASSERT_EQ(seen.m_filters.size(), 4u);
    EXPECT_STREQ(seen.m_filters[0].description, "Bitmap Files (*.bmp)");
    EXPECT_STREQ(seen.m_filters[0].pattern, "*.bmp");
    EXPECT_STREQ(seen.m_filters[1].pattern, "*.tdx");
    EXPECT_STREQ(seen.m_filters[2].pattern, "*.txt");
    EXPECT_STREQ(seen.m_filters[3].description, "All Files (*.*)");
    EXPECT_STREQ(seen.m_filters[3].pattern, "*.*");
    EXPECT_EQ(seen.m_filterIndex, 1);
    EXPECT_STREQ(seen.m_initialDir, "/data/images/");
    EXPECT_STREQ(seen.m_fileName, "start");
    EXPECT_STREQ(seen.m_title, "Save As");
    EXPECT_FALSE(seen.m_bOpenFileDialog);
    // The caller passed only OFN_PATHMUSTEXIST; the other two flags are added before the handler
    // sees the dialog.
    EXPECT_EQ(seen.m_flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);

    EXPECT_EQ(name, chosenFolder + "capture.tdx");
    EXPECT_EQ(m_app.GetProfileInt("Settings", "LastExt", 0), 2);
    EXPECT_EQ(m_app.GetProfileString("Settings", "InitDir"), chosenFolder);
}

TEST_F(Utilities, PromptTypeFromTheTypedExtensionAndCancel)
{
    struct Case {
        const char* typed;
        int selected;
        const char* expectedName;
        int expectedLastExt;  // stored afterwards (the prior value is 3)
    };
    // In the second row the typed ".bmp" is type 1, so 1 is stored although entry 4 was selected.
    // In the last row the name "b" has no extension, so selection 1 appends ".bmp" and is stored.
    const Case cases[] = {
        {"/x/a.txt", 1, "/x/a.txt", 3},  // typed extension wins over the selection
        {"/x/a.bmp", 4, "/x/a.bmp", 1},
        {"/x/a.BMP", 1, "/x/a.BMP", 3},      // case-sensitive: no entry matches, left unchanged
        {"/x/a", 4, "/x/a", 4},              // all files: nothing appended
        {"/x/a.d/b", 1, "/x/a.d/b.bmp", 1},  // a dot in the folder is no extension
    };
    for (const Case& c : cases) {
        // Reset for each row, since the row before may have stored another number.
        m_app.WriteProfileInt("Settings", "LastExt", 3);
        SetFileDialogHandler([&](CFileDialog& dialog) {
            dialog.m_fileName = c.typed;
            dialog.m_filterIndex = c.selected;
            return IDOK;
        });
        CString name;
        ASSERT_TRUE(PromptFileName(name, kOpenFileTitle, OFN_FILEMUSTEXIST, TRUE, nullptr)) << c.typed;
        EXPECT_STREQ(name, c.expectedName);
        EXPECT_EQ(m_app.GetProfileInt("Settings", "LastExt", 0), c.expectedLastExt) << c.typed;
    }

    m_app.WriteProfileString("Settings", "InitDir", "/kept/");
    SetFileDialogHandler([](CFileDialog& dialog) {
        dialog.m_fileName = "/half/typed";
        return IDCANCEL;
    });
    CString name = "before";
    EXPECT_FALSE(PromptFileName(name, kOpenFileTitle, 0, TRUE, nullptr));
    // Cancelling still hands back the text from the dialog, so a caller must go by the return
    // value and not by whether the name changed. The stored folder stays as it was.
    EXPECT_STREQ(name, "/half/typed");
    EXPECT_STREQ(m_app.GetProfileString("Settings", "InitDir"), "/kept/");
}

TEST_F(Utilities, OpenDocumentFilePicksTheTemplateByExtension)
{
    // The documents read their files, so the files are there.
    const QString path = m_root.path() + "/Picture.BMP";
    const QString text = m_root.path() + "/notes.txt";
    for (const QString& name : {path, text}) {
        QFile file(name);
        // Opening for writing creates an empty file, and the QFile destructor closes it at the end
        // of each pass.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CDocument* document = m_app.OpenDocumentFile(FromQString(path));
    ASSERT_NE(document, nullptr);
    // The upper-case ".BMP" finds the ".bmp" template, so matching here ignores case, unlike the
    // prompt's matching of typed extensions.
    EXPECT_EQ(document->GetDocTemplate(), Template(0));
    EXPECT_STREQ(document->GetTitle(), "Picture.BMP");
    EXPECT_EQ(m_app.OpenDocumentFile(FromQString(path)), document);  // already open
    EXPECT_EQ(m_app.OpenDocumentFile(FromQString(text))->GetDocTemplate(), Template(2));
}

}  // namespace

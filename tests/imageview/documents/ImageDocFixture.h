#pragma once
// The program's application object and main frame with their image templates,
// everything they read and write in a temporary folder, a scripted file
// dialog and recorded message boxes; and device images made into documents
// the way the shell makes them from an image-ship command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/CaptureApp.h"
#include "app/MainFrame.h"
#include "app/TempFileNames.h"
#include "app/TemplateDocuments.h"
#include "devcomm/HImage.h"
#include "devcomm/WireConstants.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/DibDoc.h"
#include "imageview/TdxDoc.h"
#include "imaging/Dib.h"
#include "services/qt/QtMessageBoxes.h"
#include "tests/devcomm/ImageTestSupport.h"

namespace imagedoctest {

using Bytes = imagetest::Bytes;

// What a file dialog was asked to show.
struct DialogRequest {
    BOOL open = FALSE;
    DWORD flags = 0;
    std::vector<std::string> filters;  // "description|pattern"
    int filterIndex = 0;
    std::string initialDir;
    std::string defaultExt;
};

// The user's answer: a name typed (and the list entry chosen), or Cancel.
struct DialogAnswer {
    std::string name;
    int filterIndex = 0;  // 0 keeps the dialog's choice
    bool cancel = false;
};

class ImageDocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
        // A folder with small letters, which the saves must keep as they are.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder())));
        m_app = std::make_unique<CCaptureApp>();
        m_app->SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
        m_app->RegisterDocTemplates();
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame());
        AfxSetMainWnd(m_frame);
        CMDIFrameWnd::SetApplicationTarget(m_app.get());
        m_frame->show();
        SetFileDialogHandler([this](CFileDialog& dialog) { return Answer(dialog); });
        // As the program does at start-up, so the bitmaps' boxes reach the recorder.
        InstallQtMessageBoxes();
    }

    void TearDown() override
    {
        SetFileDialogHandler({});
        m_app->CloseAllDocuments();
        QApplication::processEvents();
        delete m_frame;
        AfxSetMainWnd(nullptr);
        m_app.reset();
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // The temporary folder: the configuration folder "config" and the profile file "profile.ini" are in it.
    QString Root() const { return m_root.path(); }
    std::string Folder() const { return (m_root.path() + "/saved images").toStdString(); }
    std::string InFolder(const std::string& name) const { return Folder() + "/" + name; }

    CCaptureApp& App() { return *m_app; }
    CDocTemplate* Bitmaps() { return m_app->m_pBitmapTemplate; }
    CDocTemplate* Tdxs() { return m_app->m_pTdxTemplate; }

    void Type(const std::string& name, int filterIndex = 0) { m_answers.push_back({name, filterIndex, false}); }
    void CancelNext() { m_answers.push_back({"", 0, true}); }

    // The command as the shell gets it: shipped, parsed, and formatted into
    // the message it keeps (parameters and payload).
    static void Ship(HIMAGE& sent, HIMAGE& received, HSTRING& message)
    {
        HSTRING shipped(0, true);
        EXPECT_TRUE(sent.SerializeWithPayload(&shipped, true));
        EXPECT_TRUE(wire::status::IsAccepted(received.ParseCommand(&shipped, true)));
        HSTRING header(0, true);
        EXPECT_TRUE(received.FormatWithPayload(&header, &message, true));
    }

    // A device image as the shell makes its document: the command shipped,
    // decoded, a TDX file for format 0, and a new bitmap document titled with
    // a temporary name of its format.
    CDibDoc* DeviceImage(int format, const Bytes& pixels, int width, int height)
    {
        HIMAGE sent(pixels.data(), width, height);
        EXPECT_TRUE(sent.Encode(format)) << format;
        HIMAGE received;
        HSTRING message(0, true);
        Ship(sent, received, message);
        HSTRING kept(&received.Pixels, true, false);
        const int F = received.F;
        EXPECT_TRUE(received.Decode());
        if (F == 0) {
            HBITSTRING tdx(0, true);
            EXPECT_TRUE(HIMAGE::EncodeTdxData(&tdx, &received.Pixels, received.OutputWidth, received.OutputHeight));
            kept.Copy(&tdx);
        }
        return Document(kept, F, message, received.Pixels, received.OutputWidth, received.OutputHeight);
    }

    // A bitmap document around raw data and a message of the caller's.
    CDibDoc* Document(const HSTRING& kept, int format, const HSTRING& message, const HSTRING& pixels, int width,
                      int height)
    {
        auto* dib = new CDib;
        EXPECT_TRUE(dib->CreateFromPixels(pixels.Buffer, width, height, FALSE, FALSE));
        auto* document = dynamic_cast<CDibDoc*>(NewDocumentWithTempName(Bitmaps()));
        EXPECT_NE(document, nullptr);
        CString title;
        MakeTempFileName(title, DeviceFormatExtension(format).Mid(1));
        document->SetTitle(title);
        const HSTRING name(static_cast<const char*>(DeviceFormatName(format)), true, false);
        document->SetRawImageData(kept, name, message);
        document->SetDib(dib);
        return document;
    }

    // A picture of the application's own: a document around a CDib.
    CDibDoc* Picture(const Bytes& gray, int width, int height)
    {
        auto* dib = new CDib;
        EXPECT_TRUE(dib->CreateFromPixels(gray.data(), width, height, FALSE, FALSE));
        return Picture(dib);
    }
    // The same around any image (owned by the document from now on).
    CDibDoc* Picture(CDib* dib)
    {
        auto* document = new CDibDoc(dib);
        CString path;
        MakeTempFileName(path, "BMP");
        // As Paste Image adds one: a temporary name, a new frame.
        CDocTemplate* bitmaps = Bitmaps();
        document->SetPathName(path, FALSE);
        bitmaps->AddDocument(document);
        bitmaps->InitialUpdateFrame(bitmaps->CreateNewFrame(document), document, TRUE);
        return document;
    }

    // Runs a command as the menu would, with the document's window active.
    bool Command(CDocument* document, UINT id)
    {
        if (CView* view = document->GetFirstView())
            if (auto* frame = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()))
                m_frame->MDIClient()->setActiveSubWindow(frame);
        return m_frame->SendCommand(id);
    }

    static Bytes GrayOf(CDib* dib)
    {
        Bytes gray(size_t(dib->GetSize().cx) * dib->GetSize().cy);
        dib->GetGrayPixels(gray.data());
        return gray;
    }

    CString ImageDirSetting() { return App().GetProfileString("Settings", "InitImageDir", ""); }

    // The documents of a template, by path.
    std::vector<std::string> Paths(CDocTemplate* docTemplate)
    {
        std::vector<std::string> out;
        for (const auto& document : docTemplate->GetDocuments())
            out.push_back(static_cast<const char*>(document->GetPathName()));
        return out;
    }

    std::vector<DialogRequest> m_requests;
    MessageBoxRecorder m_boxes;
    CMainFrame* m_frame = nullptr;

private:
    int Answer(CFileDialog& dialog)
    {
        DialogRequest request{dialog.m_bOpenFileDialog,
                              dialog.m_flags,
                              {},
                              dialog.m_filterIndex,
                              static_cast<const char*>(dialog.m_initialDir),
                              static_cast<const char*>(dialog.m_defaultExt)};
        for (const FileDialogFilter& filter : dialog.m_filters)
            request.filters.push_back(std::string(filter.description) + "|" + std::string(filter.pattern));
        m_requests.push_back(request);
        if (m_answers.empty()) return IDCANCEL;
        const DialogAnswer answer = m_answers.front();
        m_answers.pop_front();
        if (answer.cancel) return IDCANCEL;
        dialog.m_fileName = answer.name.c_str();
        if (answer.filterIndex) dialog.m_filterIndex = answer.filterIndex;
        return IDOK;
    }

    QTemporaryDir m_root;
    QByteArray m_savedConfig;
    std::unique_ptr<CCaptureApp> m_app;
    std::deque<DialogAnswer> m_answers;
};

}  // namespace imagedoctest

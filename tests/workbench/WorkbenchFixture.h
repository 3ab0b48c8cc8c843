#pragma once
// The developer window offscreen: an application whose profile lives in a
// temporary folder, file prompts answered from a script, message boxes
// recorded, and the test runs' sleeps recorded instead of slept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "scriptvm/VLTL.h"
#include "tests/framework/qt/ModalWatchdog.h"
#include "workbench/ScriptDeveloperDlg.h"
#include "workbench/ScriptTestCallbacks.h"

namespace workbench_test {

// For a test executable that needs a screen of its own size: called before the
// application is made (from a static initialiser), the offscreen platform
// takes its screens from the file (tests/workbench/*-screen.json) at scale.
inline bool UseOffscreenScreens(const char* configFile, const char* scaleFactor = "1")
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORV_SOURCE_DIR "/tests/workbench/" + configFile);
    qputenv("QT_SCALE_FACTOR", scaleFactor);
    return true;
}

inline void StartApplication()
{
    static int argc = 1;
    static char name[] = "workbench_test";
    static char* argv[] = {name, nullptr};
    // Offscreen, with the screen a test may have asked for.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        modal_watchdog::Install();
    }
}

inline std::string Text(const CString& s) { return std::string(s, static_cast<size_t>(s.GetLength())); }

// A compilation through the library's own interface, to compare with.
struct Compiled {
    bool ok = false;
    std::string image;
    std::string listing;
};
inline Compiled CompileDirectly(const std::string& source, bool compress = false)
{
    Compiled out;
    VLT_OpenKorvoCompilerSession();
    if (compress)
        VLT_TurnOnScriptCompression();
    else
        VLT_TurnOffScriptCompression();
    const std::u16string wide(source.begin(), source.end());
    out.ok = VLT_KorvoCompile(wide.c_str()) == 1;
    int size = 0;
    if (out.ok && VLT_GetSizeOfCompiledCode(&size)) {
        std::vector<char> code(size_t(size) + 1);
        VLT_GetCompiledCode(code.data());
        out.image.assign(code.data(), size_t(size));
    }
    if (VLT_GetSizeOfKorvoListing(&size)) {
        std::u16string listing(size_t(size) + 1, u'\0');
        VLT_GetKorvoListing(listing.data());
        for (int i = 0; i < size; ++i)
            out.listing += static_cast<char>(listing[size_t(i)] & 0xFF);
    }
    VLT_CloseKorvoCompilerSession();
    return out;
}

class WorkbenchFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        app = std::make_unique<CWinApp>("workbench_test");
        app->SetProfileFile(CString(Path("profile.ini").c_str()));
        SetScriptTestSleep([this](int ms) { sleeps.push_back(ms); });
        SetFileDialogHandler([this](CFileDialog& dialog) {
            prompts.push_back({dialog.m_bOpenFileDialog != 0, Text(dialog.m_initialDir), dialog.m_filters});
            if (answers.empty() || answers.front().empty()) {
                if (!answers.empty()) answers.pop_front();
                return IDCANCEL;
            }
            dialog.m_fileName = answers.front().c_str();
            answers.pop_front();
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetFileDialogHandler({});
        SetScriptTestSleep({});
        app.reset();
    }

    std::string Path(const std::string& name) const { return (folder.path() + "/").toStdString() + name; }

    std::unique_ptr<CScriptDeveloperDlg> Open(int mode, CDevice* device = nullptr)
    {
        return std::make_unique<CScriptDeveloperDlg>(mode, nullptr, device);
    }
    static void Click(CScriptDeveloperDlg& dlg, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    static QPlainTextEdit* Box(CScriptDeveloperDlg& dlg, int id)
    {
        return qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(id));
    }
    static std::string Result(CScriptDeveloperDlg& dlg) { return Text(dlg.m_editResult.GetWindowText()); }
    static std::string Listing(CScriptDeveloperDlg& dlg) { return Text(dlg.m_editListing.GetWindowText()); }
    static void SetSource(CScriptDeveloperDlg& dlg, const std::string& text)
    {
        dlg.m_editSource.SetWindowText(text.c_str());
    }

    struct Prompt {
        bool open;
        std::string folder;
        std::vector<FileDialogFilter> filters;
    };

    QTemporaryDir folder;
    std::unique_ptr<CWinApp> app;
    MessageBoxRecorder boxes;
    std::vector<int> sleeps;
    std::deque<std::string> answers;  // file names the prompts choose; "" cancels
    std::vector<Prompt> prompts;
};

}  // namespace workbench_test

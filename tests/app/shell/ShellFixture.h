#pragma once
// A shell application with everything it reads and writes in a temporary
// folder: the user's configuration (XDG_CONFIG_HOME) and data (XDG_DATA_HOME),
// the profile file and a data folder named as the program's install folder.
// The device operations' windows and the message boxes are installed as the
// program installs them at start-up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/CaptureApp.h"
#include "device/ui/DeviceWindows.h"
#include "framework/gui/QtText.h"
#include "framework/qt/MainWindow.h"
#include "services/qt/QtMessageBoxes.h"

// Connect answers as scripted (then 0); the connect loop's other steps are real.
class ScriptedConnectApp : public CCaptureApp {
public:
    std::vector<int> answers;
    int connectCalls = 0;

protected:
    int ConnectDevice(CString& settings) override
    {
        const size_t call = static_cast<size_t>(connectCalls++);
        if (call < answers.size() && answers[call] < 0) return CCaptureApp::ConnectDevice(settings);
        return call < answers.size() ? answers[call] : 0;
    }
};

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        InstallQtMessageBoxes();
        InstallDeviceWindows();
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
        m_savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", UserDataDir().toLocal8Bit());
        QDir().mkpath(DataDir());
    }
    void TearDown() override
    {
        m_app.reset();
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
        if (m_savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedData);
    }

    QString DataDir() const { return m_root.path() + "/data"; }
    QString ProfilePath() const { return m_root.path() + "/profile.ini"; }
    QString UserDataDir() const { return m_root.path() + "/share"; }

    // The application, its profile in the temporary file, its install folder the
    // data folder.
    ScriptedConnectApp& App()
    {
        if (!m_app) {
            m_app = std::make_unique<ScriptedConnectApp>();
            m_app->SetProfileFile(FromQString(ProfilePath()));
            m_app->WriteProfileString(CCaptureApp::kAppPaths, "QZOrvane.exe/Path", FromQString(DataDir()));
            // COM1 is no port of this machine unless a test names one.
            m_app->WriteProfileString("Settings", "Com1Device", FromQString(m_root.path() + "/no-such-port"));
        }
        return *m_app;
    }

    // A main frame made and loaded as the application's main window.
    template <class FRAME>
    static void LoadMainFrame(std::unique_ptr<FRAME>& frame)
    {
        frame = std::make_unique<FRAME>();
        ASSERT_TRUE(frame->LoadFrame());
        AfxSetMainWnd(frame.get());
    }

    void CopyDeviceDataFile()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/QZDevFil.dat"), DataDir() + "/QZDevFil.dat"));
    }

    QTemporaryDir m_root;
    QByteArray m_savedConfig;
    QByteArray m_savedData;
    std::unique_ptr<ScriptedConnectApp> m_app;
};

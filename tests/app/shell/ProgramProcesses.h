#pragma once
// The built orv32 as a user starts it: programs of their own, offscreen, on
// the test's settings, data and runtime folders, with COM1 on the simulated
// imager; they meet at the hand-over socket in that runtime folder and keep
// their port locks in the test's lock folder (ORV_LOCK_FOLDER).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/SingleInstance.h"
#include "app/VendorSettings.h"
#include "framework/qt/WinApp.h"
#include "tests/support/SimulatorOnLink.h"

class ProgramProcesses : public ::testing::Test {
protected:
    // Far beyond a start-up and connection of the sanitizer build on a busy machine.
    static constexpr auto kBound = std::chrono::seconds(240);

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_sim = test_support::SimulatorOnLink(devsim::Profile::LoadNamed("matrix-app"), "program");
        m_sim->Start();
        ASSERT_TRUE(QDir().mkpath(Runtime()));
        ASSERT_EQ(chmod(QFile::encodeName(Runtime()), 0700), 0);
        // The user's settings put COM1 on the simulator.
        const CVendorSettings vendor(ORV_BINARY_DIR "/Orvane.INI");
        m_store = AsPrograms([&] { return UserRegistryFile("Software\\" + vendor.m_strCompanyRegKey + "\\Orvane\\"); });
        QSettings store(m_store, QSettings::IniFormat);
        store.setValue("Settings/Com1Device", QString::fromStdString(m_sim->HostPath()));
        store.setValue("Settings/Com Port", 1);
    }
    void TearDown() override
    {
        for (auto& program : m_programs)
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(30000);
            }
        m_programs.clear();
        m_sim.reset();
    }

public:
    // Waits for done with the events dispatched, up to kBound.
    static bool Until(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
        return true;
    }

protected:
    QString Runtime() const { return m_root.path() + "/runtime"; }

    // orv32 with these arguments, started in folder (the test's own when empty).
    QProcess& Start(const QStringList& arguments, const QString& folder = QString())
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        environment.insert("XDG_DATA_HOME", m_root.path() + "/share");
        environment.insert("XDG_RUNTIME_DIR", Runtime());
        program->setProcessEnvironment(environment);
        program->setWorkingDirectory(folder.isEmpty() ? m_root.path() : folder);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(ORV_BINARY_DIR "/orv32", arguments);
        EXPECT_TRUE(program->waitForStarted(30000));
        m_programs.push_back(std::move(program));
        return *m_programs.back();
    }

    // A path as the programs name it from their environment.
    QString AsPrograms(const std::function<QString()>& name) const
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME"), runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + "/config"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime()));
        const QString path = name();
        config.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
        runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
        return path;
    }

    // The socket the programs meet at.
    QString Socket() const { return AsPrograms(SingleInstanceSocketPath); }

    bool Listening() const
    {
        QLocalSocket probe;
        probe.connectToServer(Socket());
        return probe.waitForConnected(1000);
    }

    // Once the program has ended, its exit code, or -1 when it did not exit.
    static bool Ended(QProcess& program, int* code)
    {
        if (program.state() != QProcess::NotRunning) return false;
        *code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return true;
    }

    QTemporaryDir m_root;
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    // The programs' settings store.
    QString m_store;
};

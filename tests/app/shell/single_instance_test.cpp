// One program for every file opened: a second orv32 given a file hands it to
// the program running on the same settings and ends with 0, and the running
// one opens it; without a running program (none, or one that died and left
// its socket) orv32 starts as it always did. The programs are the built orv32,
// offscreen, on the simulated imager; what a program opened shows in its
// recent-file list, which it writes at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/SingleInstance.h"
#include "app/VendorSettings.h"
#include "framework/qt/WinApp.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/support/SimulatorOnLink.h"

namespace {

// Far beyond a start-up and connection of the sanitizer build on a busy machine.
constexpr auto kBound = std::chrono::seconds(240);

bool Until(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_sim = test_support::SimulatorOnLink(devsim::Profile::LoadNamed("matrix-app"), "single");
        m_sim->Start();
        ASSERT_TRUE(QDir().mkpath(Runtime()));
        ASSERT_EQ(chmod(QFile::encodeName(Runtime()), 0700), 0);
        m_pictures = m_root.path() + QStringLiteral("/Bilder-Ü");
        ASSERT_TRUE(QDir().mkpath(m_pictures));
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

    QString Runtime() const { return m_root.path() + "/runtime"; }

    QString Picture(const QString& name) const
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        EXPECT_TRUE(image.save(m_pictures + "/" + name, "BMP"));
        return m_pictures + "/" + name;
    }

    // orv32 with these arguments, started in the pictures folder on the test's
    // settings and runtime folder.
    QProcess& Start(const QStringList& arguments)
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", m_root.path() + "/config");
        environment.insert("XDG_DATA_HOME", m_root.path() + "/share");
        environment.insert("XDG_RUNTIME_DIR", Runtime());
        program->setProcessEnvironment(environment);
        program->setWorkingDirectory(m_pictures);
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

    QString LastOpened() const
    {
        return QSettings(m_store, QSettings::IniFormat).value("Recent File List/File1").toString();
    }

    static bool Ended(QProcess& program, int* code)
    {
        if (program.state() != QProcess::NotRunning) return false;
        *code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return true;
    }

    QTemporaryDir m_root;
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    QString m_pictures;
    QString m_store;
};

TEST_F(SingleInstance, ASecondProgramHandsItsFileToTheFirstAndEnds)
{
    QProcess& first = Start({});
    ASSERT_TRUE(Until([&] { return first.state() == QProcess::Running && Listening(); }));
    // After its connection the program turns the device's menu beep back on.
    ASSERT_TRUE(Until([&] { return m_sim->Received().find("mnubep1!") != std::string::npos; }));

    // A name the shell splits at its blank, relative to the second's folder.
    const QString picture = Picture(QStringLiteral("Снимок экрана.bmp"));
    QProcess& second = Start({QStringLiteral("Снимок"), QStringLiteral("экрана.bmp")});
    int code = -2;
    ASSERT_TRUE(Until([&] { return Ended(second, &code); }));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(Until([&] { return LastOpened() == picture; })) << LastOpened().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, AHandedOverFifoIsRefusedAndTheNextFileStillOpens)
{
    QProcess& first = Start({});
    ASSERT_TRUE(Until([&] { return first.state() == QProcess::Running && Listening(); }));
    ASSERT_TRUE(Until([&] { return m_sim->Received().find("mnubep1!") != std::string::npos; }));

    // A FIFO that nobody writes: an open that waited for a writer would hold the program.
    const QString fifo = m_pictures + "/Röhre.bmp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& file : {fifo, Picture("next.bmp")}) {
        QProcess& handing = Start({file});
        int code = -2;
        ASSERT_TRUE(Until([&] { return Ended(handing, &code); }));
        EXPECT_EQ(code, 0);
    }
    ASSERT_TRUE(Until([&] { return LastOpened() == m_pictures + "/next.bmp"; })) << LastOpened().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, WithoutARunningProgramOrvStartsAndOpensTheFileItself)
{
    // A program that died left its socket behind.
    QProcess& dead = Start({});
    ASSERT_TRUE(Until([&] { return Listening(); }));
    dead.kill();
    ASSERT_TRUE(dead.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(Socket()));
    ASSERT_FALSE(Listening());

    const QString first = Picture("first.bmp");
    QProcess& program = Start({first});
    ASSERT_TRUE(Until([&] { return LastOpened() == first; })) << LastOpened().toStdString();
    // It listens in the dead one's place: the next file comes to it.
    ASSERT_TRUE(Until([&] { return m_sim->Received().find("mnubep1!") != std::string::npos; }));
    const QString next = Picture("next.bmp");
    QProcess& handing = Start({next});
    int code = -2;
    ASSERT_TRUE(Until([&] { return Ended(handing, &code); }));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(Until([&] { return LastOpened() == next; })) << LastOpened().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}

// What reaches the running program is only taken as a path when it is one.
TEST(SingleInstancePeer, OnlyAnAbsolutePathOfThisUserOpens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CSingleInstance listener(folder.path() + "/orv32.socket");
    ASSERT_TRUE(listener.Listen());
    std::vector<CString> opened;
    listener.SetReceiver([&](const CString& path) { opened.push_back(path); });

    CSingleInstance other(folder.path() + "/orv32.socket");
    EXPECT_TRUE(other.Answers());
    for (const QByteArray& sent : {QByteArray("relative/name.bmp"), QByteArray("/a\0b.bmp", 8),
                                   QByteArray(70 * 1024, '/'), QByteArray("/tmp/Prüfbild ä.bmp")}) {
        QLocalSocket socket;
        socket.connectToServer(folder.path() + "/orv32.socket");
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(sent);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
    }
    ASSERT_TRUE(Until([&] { return !opened.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString("/tmp/Prüfbild ä.bmp"));
    // A second listener on the same socket is refused: one program listens.
    EXPECT_FALSE(other.Listen());
}

}  // namespace

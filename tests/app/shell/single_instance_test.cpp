// One program for every file opened: a second orv32 given a file hands it to
// the program running on the same settings and ends with 0, and the running
// one opens it; without a running program (none, or one that died and left
// its socket) orv32 starts as it always did. The programs are the built orv32,
// offscreen, on the simulated imager; what a program opened shows in its
// recent-file list, which it writes at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLocalSocket>
#include <QSettings>
#include <QTemporaryDir>

#include <vector>

#include "app/SingleInstance.h"
#include "tests/app/shell/ProgramProcesses.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class SingleInstance : public ProgramProcesses {
protected:
    void SetUp() override
    {
        ProgramProcesses::SetUp();
        m_pictures = m_root.path() + QStringLiteral("/Bilder-Ü");
        ASSERT_TRUE(QDir().mkpath(m_pictures));
    }

    QString Picture(const QString& name) const
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        EXPECT_TRUE(image.save(m_pictures + "/" + name, "BMP"));
        return m_pictures + "/" + name;
    }

    // orv32 with these arguments, started in the pictures folder.
    QProcess& Start(const QStringList& arguments) { return ProgramProcesses::Start(arguments, m_pictures); }

    QString LastOpened() const
    {
        return QSettings(m_store, QSettings::IniFormat).value("Recent File List/File1").toString();
    }

    QString m_pictures;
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
    ASSERT_TRUE(ProgramProcesses::Until([&] { return !opened.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString("/tmp/Prüfbild ä.bmp"));
    // A second listener on the same socket is refused: one program listens.
    EXPECT_FALSE(other.Listen());
}

}  // namespace

// A session's end: the built orv32, connected to the simulated imager, ended
// by SIGTERM (a logout), SIGHUP (its terminal gone) or SIGINT (Ctrl+C) ends as
// File > Exit ends it: exit status 0, its port locks and its hand-over socket
// gone, and the settings that an exit writes written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/app/shell/ProgramProcesses.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class ExitSignals : public ProgramProcesses {
protected:
    // The program's port locks, in the folder the tests' locks go to.
    static QStringList Locks()
    {
        return QDir(QFile::decodeName(std::getenv("ORV_LOCK_FOLDER"))).entryList({"LCK..*"}, QDir::Files);
    }
    QVariant Stored(const char* key) const { return QSettings(m_store, QSettings::IniFormat).value(key); }
};

TEST_F(ExitSignals, TermHangUpAndInterruptEndTheProgramAsFileExitDoes)
{
    ASSERT_NE(std::getenv("ORV_LOCK_FOLDER"), nullptr);
    const char* const written[] = {"Settings/LastBaudRate", "Settings/Main Window ShowState", "Settings/SerCmdWndLeft"};
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        {
            QSettings store(m_store, QSettings::IniFormat);
            for (const char* key : written)
                store.remove(key);
        }
        const size_t heard = m_sim->Received().size();
        QProcess& program = Start({});
        // Connected: after its connection the program turns the device's menu beep back on.
        ASSERT_TRUE(Until([&] {
            return program.state() == QProcess::Running && Listening() &&
                   m_sim->Received().find("mnubep1!", heard) != std::string::npos;
        }));
        ASSERT_FALSE(Locks().empty());

        ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), signal), 0);
        int code = -2;
        ASSERT_TRUE(Until([&] { return Ended(program, &code); }));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(Locks().empty()) << Locks().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(Socket()));
        EXPECT_EQ(Stored("Settings/LastBaudRate").toInt(), static_cast<int>(m_sim->Device().line.rate));
        for (const char* key : written)
            EXPECT_TRUE(Stored(key).isValid()) << key;
    }
}

}  // namespace

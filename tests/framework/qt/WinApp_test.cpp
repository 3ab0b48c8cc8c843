// The application's profile over an INI file, the recent-file list and the
// command line.
#include "framework/qt/WinApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/SystemError.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "tests/framework/FileSizeLimit.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_app.SetProfileFile(FromQString(File()));
    }
    QString File() const { return m_root.path() + "/profile.ini"; }
    QTemporaryDir m_root;
    CWinApp m_app{"Orvane"};
};

TEST_F(Profile, ValuesRoundTripAndMissingOnesGiveTheDefault)
{
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Com Port", 1), 1);
    EXPECT_STREQ(m_app.GetProfileString("Settings", "InitDir", "none"), "none");
    EXPECT_STREQ(m_app.GetProfileString("Settings", "InitDir"), "");
    std::vector<BYTE> data{9};
    EXPECT_FALSE(m_app.GetProfileBinary("Settings", "Font", data));
    EXPECT_TRUE(data.empty());

    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "Com1MinBaud", -1));
    EXPECT_TRUE(m_app.WriteProfileString("Settings", "Last Path", "/tmp/a b,c.bmp"));
    const BYTE bytes[] = {0, 1, 0xFF, '\n'};
    EXPECT_TRUE(m_app.WriteProfileBinary("ImageDump", "Font", bytes, sizeof bytes));
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Com1MinBaud", 7), -1);
    EXPECT_STREQ(m_app.GetProfileString("Settings", "Last Path"), "/tmp/a b,c.bmp");
    ASSERT_TRUE(m_app.GetProfileBinary("ImageDump", "Font", data));
    EXPECT_EQ(data, std::vector<BYTE>(std::begin(bytes), std::end(bytes)));
    // A text that is no number reads as the default.
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Last Path", 42), 42);
    // The values outlast the event loop, where QSettings syncs a changed store.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Com1MinBaud", 7), -1);

    // Another reader of the file sees the values at once, under their sections.
    QSettings other(File(), QSettings::IniFormat);
    EXPECT_EQ(other.value("Settings/Com1MinBaud").toInt(), -1);
    EXPECT_EQ(m_app.GetProfileEntries("Settings").GetSize(), 2);

    EXPECT_TRUE(m_app.WriteProfileString("Settings", "Last Path", nullptr));
    EXPECT_STREQ(m_app.GetProfileString("Settings", "Last Path", "gone"), "gone");
    EXPECT_TRUE(m_app.WriteProfileString("Settings", nullptr, nullptr));
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Com1MinBaud", 7), 7);
    EXPECT_TRUE(m_app.GetProfileBinary("ImageDump", "Font", data));
}

TEST_F(Profile, StoreFollowsTheRegistryKeyInTheProgramsConfigurationFolder)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = m_root.path() + "/config";
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    CWinApp app("Orvane");
    app.SetRegistryKey("Acme, Inc.");
    // One folder for the program, named as a Linux program names its files.
    EXPECT_EQ(app.GetProfileFile(), FromQString(config + "/orvane/acme-inc.ini"));
    app.WriteProfileInt("Settings", "Bits", 1);
    EXPECT_TRUE(QFile::exists(config + "/orvane/acme-inc.ini"));
    // A changed key is a different store: every setting starts from its default.
    app.SetRegistryKey("Other");
    EXPECT_EQ(app.GetProfileInt("Settings", "Bits", 8), 8);
    const struct {
        const char* keyPath;
        const char* file;
    } paths[] = {
        {"Software\\Veltrane Systems\\Orvane\\", "/orvane/veltrane-systems.ini"},
        {"Software\\Veltrane Systems, Inc.\\Orvane\\", "/orvane/veltrane-systems-inc.ini"},
        {"Orvane", "/orvane/orvane.ini"},
        // No key reaches outside the configuration folder.
        {"Software\\..\\..\\etc\\x/y", "/x-y/_-_-etc.ini"},
        {"Software\\ A\\..", "/_/a.ini"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(UserRegistryFile(p.keyPath), config + p.file) << p.keyPath;

    // The store of the folder it had before moves to its file once; the
    // emptied folder goes, and a later file there is not read.
    QDir().mkpath(config + "/Veltrane Systems, Inc.");
    QFile earlier(config + "/Veltrane Systems, Inc./Orvane.ini");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("[Settings]\nBits=5\n");
    earlier.close();
    {
        CWinApp moved("Orvane");
        moved.SetRegistryKey("Veltrane Systems, Inc.");
        EXPECT_EQ(moved.GetProfileInt("Settings", "Bits", 8), 5);
        EXPECT_TRUE(QFile::exists(config + "/orvane/veltrane-systems-inc.ini"));
        EXPECT_FALSE(QFileInfo::exists(config + "/Veltrane Systems, Inc."));
        EXPECT_TRUE(moved.WriteProfileInt("Settings", "Bits", 6));
    }
    QDir().mkpath(config + "/Veltrane Systems, Inc.");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("[Settings]\nBits=7\n");
    earlier.close();
    CWinApp again("Orvane");
    again.SetRegistryKey("Veltrane Systems, Inc.");
    EXPECT_EQ(again.GetProfileInt("Settings", "Bits", 8), 6);
    EXPECT_TRUE(earlier.exists());
    qputenv("XDG_CONFIG_HOME", saved);
    if (saved.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
}

// The settings name programs the workbench starts: the folders made for them
// are the user's alone whatever the umask, made by a write or by the move of
// an earlier store.
TEST_F(Profile, TheSettingsFolderIsTheUsersAloneWhateverTheUmask)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    auto mode = [](const QString& path) {
        struct stat info {};
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    int n = 0;
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(000), mode_t(027)}) {
        for (const bool carriedOver : {false, true}) {
            const QString config = m_root.path() + QStringLiteral("/config-%1").arg(n++);
            if (carriedOver) {
                QDir().mkpath(config + "/Acme");
                QFile earlier(config + "/Acme/Orvane.ini");
                ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
                earlier.write("[Settings]\nBits=5\n");
            }
            qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
            const mode_t before = umask(mask);
            {
                CWinApp app("Orvane");
                app.SetRegistryKey("Acme");
                EXPECT_TRUE(app.WriteProfileInt("Settings", "Bits", 1)) << mask;
            }
            umask(before);
            EXPECT_EQ(mode(config + "/orvane"), 0700u)
                << "umask " << std::oct << mask << (carriedOver ? ", moved" : "");
            if (!carriedOver) {
                EXPECT_EQ(mode(config), 0700u) << "umask " << std::oct << mask;
            }
        }
    }
    // A folder the user made keeps what they gave it.
    const QString own = m_root.path() + "/own";
    ASSERT_TRUE(QDir().mkpath(own + "/orvane"));
    ASSERT_TRUE(QFile::setPermissions(own + "/orvane", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ReadGroup | QFile::ExeGroup));
    qputenv("XDG_CONFIG_HOME", own.toLocal8Bit());
    {
        CWinApp app("Orvane");
        app.SetRegistryKey("Acme");
        EXPECT_TRUE(app.WriteProfileInt("Settings", "Bits", 1));
    }
    EXPECT_EQ(mode(own + "/orvane"), 0750u);
    qputenv("XDG_CONFIG_HOME", saved);
    if (saved.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
}

// A home folder named in Cyrillic holds the settings, and the next run reads them.
TEST_F(Profile, TheSettingsFolderOfANonEnglishHome)
{
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString home = m_root.path() + QStringLiteral("/иван");
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CONFIG_HOME");
    {
        CWinApp app("Orvane");
        app.SetRegistryKey("Veltrane Systems");
        const QString file = home + "/.config/orvane/veltrane-systems.ini";
        EXPECT_EQ(app.GetProfileFile(), FromQPath(file));
        EXPECT_TRUE(app.WriteProfileInt("Settings", "Bits", 4));
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"иван"});
    }
    CWinApp next("Orvane");
    next.SetRegistryKey("Veltrane Systems");
    EXPECT_EQ(next.GetProfileInt("Settings", "Bits", 8), 4);
    qputenv("HOME", savedHome);
    if (!savedConfig.isEmpty()) qputenv("XDG_CONFIG_HOME", savedConfig);
}

// A folder's name is kept as it reads, so the file shows it and any language
// comes back; a string keeps its bytes, one character each, as it always did.
TEST_F(Profile, PathsKeepTheirNamesAndStringsTheirBytes)
{
    const QString folder = QStringLiteral("/home/иван/Imágenes/Bilder-Ü/");
    const CString reply("\xFC\xE9 ok");
    EXPECT_TRUE(m_app.WriteProfilePath("Settings", "InitDir", FromQPath(folder)));
    EXPECT_TRUE(m_app.WriteProfileString("Settings", "SerialCmd0", reply));
    QSettings other(File(), QSettings::IniFormat);
    EXPECT_EQ(other.value("Settings/InitDir").toString(), folder);
    EXPECT_EQ(other.value("Settings/SerialCmd0").toString(), QStringLiteral("üé ok"));

    CWinApp next("Orvane");
    next.SetProfileFile(FromQPath(File()));
    EXPECT_EQ(next.GetProfilePath("Settings", "InitDir"), FromQPath(folder));
    EXPECT_EQ(next.GetProfileString("Settings", "SerialCmd0"), reply);
    // A folder an older run stored in Latin-1 letters reads as the same folder.
    EXPECT_TRUE(next.WriteProfileString("Settings", "InitImageDir", "/home/j\xFCrgen/"));
    EXPECT_EQ(next.GetProfilePath("Settings", "InitImageDir"), FromQPath(QStringLiteral("/home/jürgen/")));
}

TEST_F(Profile, RecentFilesKeepTheNewestFirstAndSurviveARestart)
{
    m_app.LoadStdProfileSettings(3);
    for (const char* path : {"/a.bmp", "/b.bmp", "/c.tdx", "/b.bmp", "/d.bmp"})
        m_app.AddToRecentFileList(path);
    ASSERT_EQ(m_app.GetRecentFiles().GetSize(), 3);
    EXPECT_STREQ(m_app.GetRecentFiles()[0], "/d.bmp");
    EXPECT_STREQ(m_app.GetRecentFiles()[1], "/b.bmp");
    EXPECT_STREQ(m_app.GetRecentFiles()[2], "/c.tdx");

    CWinApp again("Orvane");
    again.SetProfileFile(FromQString(File()));
    again.LoadStdProfileSettings(8);
    ASSERT_EQ(again.GetRecentFiles().GetSize(), 3);
    EXPECT_STREQ(again.GetRecentFiles()[0], "/d.bmp");
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(Profile, TheFileIsByteForByteTheOneQSettingsWrites)
{
    // A file of its own order and spelling, as a user or an older program left it.
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nCom%20Port=2\n\n[Recent%20File%20List]\nFile1=/a.bmp\n\n[ImageDump]\nX=1\n");
    }
    const QString plain = m_root.path() + "/plain.ini";
    ASSERT_TRUE(QFile::copy(File(), plain));
    const BYTE bytes[] = {0, '@', 0xFF};
    m_app.WriteProfileString("Settings", "Last Path", "@home, \"x\"; y=z");
    m_app.WriteProfileInt("Recent File List", "Count", -3);
    m_app.WriteProfileBinary("Settings", "Font", bytes, sizeof bytes);
    m_app.WriteProfileString("ImageDump", nullptr, nullptr);
    {
        QSettings store(plain, QSettings::IniFormat);
        store.setValue("Settings/Last Path", QString("@home, \"x\"; y=z"));
        store.setValue("Recent File List/Count", -3);
        store.setValue("Settings/Font", QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
        store.remove("ImageDump");
    }
    EXPECT_EQ(Bytes(File()), Bytes(plain));
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(m_root.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(Profile, AFullDiskKeepsTheFileWholeAndIsShownOnce)
{
    // A profile of some 11 KB, more than the disk has room for.
    {
        QSettings store(File(), QSettings::IniFormat);
        for (int i = 1; i <= 350; ++i)
            store.setValue(QString("Settings/Key%1").arg(i, 3, 10, QChar('0')), "a value of some length");
    }
    m_app.LoadStdProfileSettings(4);
    m_app.AddToRecentFileList("/data/first.bmp");
    const QByteArray before = Bytes(File());
    ASSERT_GT(before.size(), 8192);

    MessageBoxRecorder boxes;
    {
        FileSizeLimit full(8192);
        if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
        EXPECT_FALSE(m_app.WriteProfileString("Settings", "Com Port", "COM3:9600,N,8,1"));
        EXPECT_FALSE(m_app.WriteProfileInt("Settings", "Key001", 5));
        EXPECT_FALSE(m_app.WriteProfileString("Settings", nullptr, nullptr));
        m_app.AddToRecentFileList("/data/second.bmp");
    }
    EXPECT_TRUE(Bytes(File()) == before);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // The system's own reason: a file-size limit stands for the full disk here.
    EXPECT_STREQ(boxes.Texts()[0], "Unable to save the settings in " + FromQString(File()) + ".\r\n" +
                                       SystemErrorText(EFBIG) +
                                       ". The file keeps the settings it held; settings changed now may not be kept.");
    // What is read is what the file holds.
    EXPECT_STREQ(m_app.GetProfileString("Settings", "Com Port", "none"), "none");
    EXPECT_STREQ(m_app.GetProfileString("Settings", "Key001"), "a value of some length");
    EXPECT_EQ(QDir(m_root.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // With room again, writing goes on from the file as it was.
    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "Key001", 5));
    CWinApp again("Orvane");
    again.SetProfileFile(FromQString(File()));
    EXPECT_EQ(again.GetProfileInt("Settings", "Key001", 0), 5);
    EXPECT_STREQ(again.GetProfileString("Settings", "Key350"), "a value of some length");
    again.LoadStdProfileSettings(4);
    EXPECT_EQ(again.GetRecentFiles().GetSize(), 1);
    // A second full disk fails as quietly.
    {
        FileSizeLimit full(8192);
        EXPECT_FALSE(m_app.WriteProfileInt("Settings", "Key002", 5));
    }
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// A profile that is odd but readable, as another program or a crash left it: a
// NUL inside a value, a line without '=', a key with '=' in it. Writing goes on,
// and the file is what QSettings makes of it.
TEST_F(Profile, AnOddProfileIsWrittenAsQSettingsWritesIt)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/tests/framework/qt/odd-profile.ini"), File()));
    const QString plain = m_root.path() + "/plain.ini";
    ASSERT_TRUE(QFile::copy(File(), plain));
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_app.WriteProfileInt("Settings", "Com Port", 3));
    EXPECT_TRUE(m_app.WriteProfileString("Recent File List", "File1", "/data/b.bmp"));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(m_app.GetProfileInt("Settings", "Com Port", 1), 3);
    // Two changes, each of them QSettings's own save.
    QSettings(plain, QSettings::IniFormat).setValue("Settings/Com Port", 3);
    QSettings(plain, QSettings::IniFormat).setValue("Recent File List/File1", QString("/data/b.bmp"));
    EXPECT_EQ(Bytes(File()).toStdString(), Bytes(plain).toStdString());
}

// Nothing of a write goes anywhere but beside the profile: with the memory file
// system full (and the temporary folder's own disk beside it), settings are
// still written.
TEST_F(Profile, AFullMemoryFileSystemDoesNotStopAWrite)
{
    if (geteuid() != 0) GTEST_SKIP() << "a full /dev/shm of its own needs root";
    m_app.WriteProfileInt("Settings", "Bits", 1);
    const int status = [&] {
        const pid_t child = fork();
        if (child == 0) {
            // A mount of the child's own: the machine's /dev/shm is not touched.
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/dev/shm", "tmpfs", 0, "size=8k") != 0)
                _exit(77);
            if (FILE* fill = std::fopen("/dev/shm/fill", "wb")) {
                static const char block[16384] = {};
                std::fwrite(block, 1, sizeof block, fill);
                std::fclose(fill);
            }
            CWinApp app("Orvane");
            app.SetProfileFile(FromQString(File()));
            _exit(app.WriteProfileInt("Settings", "Bits", 8) && app.GetProfileInt("Settings", "Bits", 0) == 8 ? 0 : 1);
        }
        int result = 0;
        return child > 0 && waitpid(child, &result, 0) == child && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }();
    if (status == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
    EXPECT_EQ(status, 0);
    CWinApp again("Orvane");
    again.SetProfileFile(FromQString(File()));
    EXPECT_EQ(again.GetProfileInt("Settings", "Bits", 0), 8);
}

TEST(CommandLine, FirstNonOptionIsTheFileAndTheWholeRestIsKept)
{
    struct Case {
        QStringList arguments;
        const char* file;
        const char* commandLine;
        BOOL splash;
    };
    const Case cases[] = {
        {{"orv32"}, "", "", TRUE},
        {{"orv32", "/tmp/a.bmp"}, "/tmp/a.bmp", "/tmp/a.bmp", TRUE},
        {{"orv32", "/tmp/My", "Pictures.bmp"}, "/tmp/My", "/tmp/My Pictures.bmp", TRUE},
        {{"orv32", "-NoLogo", "b.tdx"}, "b.tdx", "-NoLogo b.tdx", FALSE},
        {{"orv32", "-x", "c.bmp"}, "c.bmp", "-x c.bmp", TRUE},
        // A file name is the file system's bytes.
        {{"orv32", "/tmp/Prüfbild", "ä.bmp"}, "/tmp/Prüfbild", "/tmp/Prüfbild ä.bmp", TRUE},
        {{"orv32", "/home/иван/Документ.bmp"}, "/home/иван/Документ.bmp", "/home/иван/Документ.bmp", TRUE},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        CString commandLine;
        CWinApp::ParseArguments(c.arguments, info, commandLine);
        EXPECT_STREQ(info.m_strFileName, c.file);
        EXPECT_STREQ(commandLine, c.commandLine);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
    }
}

}  // namespace

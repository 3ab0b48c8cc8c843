// The program's registrations for the user at start-up, in temporary data and
// configuration folders: the desktop entry and the MIME package of the bitmap
// and TDX files, written once from the copies beside the program and then left
// alone, read back by the desktop's own tools where they are installed; and the
// display control registered in the class store when no server is named there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ShellRegistration.h"
#include "framework/qt/ControlContainer.h"
#include "framework/qt/MessageBox.h"
#include "imgpane/ImgPaneCtrlIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/FileSizeLimit.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The tool's path, or empty with a word on why a check is skipped.
QString Tool(const char* name)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (found.isEmpty()) std::printf("%s is not installed: its check is skipped\n", name);
    return found;
}

// The tool's exit code and what it said.
std::pair<int, std::string> RunTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForFinished(60000)) return {-1, "did not finish"};
    return {process.exitCode(), process.readAll().toStdString()};
}

// The user's copy of the package without the line that marks it as the program's.
QByteArray WithoutMark(const QByteArray& package)
{
    QList<QByteArray> lines = package.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.contains("X-Orvane-User-Registration"); });
    return lines.join('\n');
}

// An executable file at path (its folders made).
void MakeProgram(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    Write(path, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The program and its arguments as GLib reads the entry's command (what gio
// launch runs), one per line; empty when GLib's Python binding is not there.
std::string GioArguments(const QString& entry)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()) return std::string();
    const auto [code, said] =
        RunTool(python, {"-c",
                         "import sys, json\n"
                         "from gi.repository import Gio, GLib\n"
                         "try:\n"
                         "    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
                         "except TypeError:\n"
                         "    info = None\n"
                         "argv = GLib.shell_parse_argv(info.get_commandline())[1] if info else ['refused']\n"
                         "print(json.dumps([a.replace('%%', '%') for a in argv], separators=(',', ':')))\n",
                         entry});
    return code == 0 ? said : std::string("python failed: ") + said;
}

class ShellRegistrationTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const char* name : {kDesktopEntryFile, kMimePackageFile, kProgramIconFile})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/") + name, DataDir() + '/' + name)) << name;
        // The installed entries this test makes, none of the machine's.
        m_savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", SystemDataDir().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_savedDirs.isEmpty())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", m_savedDirs);
        ShellFixture::TearDown();
    }
    QString SystemDataDir() const { return m_root.path() + "/system-share"; }
    ShellRegistration Register(const QString& program)
    {
        return RegisterShellFileTypes(FromQString(DataDir() + '/'), FromQString(program));
    }

    // One run of the program's start-up without a device.
    void StartUp()
    {
        if (!QFile::exists(DataDir() + "/QZDevFil.dat")) CopyDeviceDataFile();
        MessageBoxRecorder boxes;
        boxes.Answer(IDCANCEL);
        ASSERT_TRUE(App().InitInstance());
        App().ExitInstance();
        m_app.reset();
    }

    QString Entry() const { return UserDataDir() + "/applications/orv32-user.desktop"; }
    QString EarlierEntry() const { return UserDataDir() + "/applications/orv32.desktop"; }
    QString Package() const { return UserDataDir() + "/mime/packages/orv32.xml"; }
    QByteArray m_savedDirs;
};

TEST_F(ShellRegistrationTest, StartUpRegistersBothFileTypesOnceAndLeavesTheUsersCopiesAlone)
{
    StartUp();
    const QString entry = QString::fromUtf8(Read(Entry()));
    ASSERT_FALSE(entry.isEmpty());
    // The running program with the file, the icon beside it, both types.
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(entry.contains("\nExec=" + program + " %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nTryExec=" + program + "\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=" + DataDir() + "/orv32.png\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=image/bmp;image/x-orvane-tdx;\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nX-Orvane-User-Registration=true\n")) << entry.toStdString();
    EXPECT_TRUE(Read(Package()).contains("<!-- X-Orvane-User-Registration"));
    EXPECT_EQ(WithoutMark(Read(Package())), Read(QStringLiteral(ORV_SOURCE_DIR "/data/orv32.xml")));

    if (const QString validate = Tool("desktop-file-validate"); !validate.isEmpty()) {
        const auto [code, said] = RunTool(validate, {Entry()});
        EXPECT_EQ(code, 0) << said;
        EXPECT_EQ(said, "");
    }
    // The refreshed databases name the TDX type, its name pattern and the program for it.
    if (!Tool("update-mime-database").isEmpty()) {
        EXPECT_TRUE(QFile::exists(UserDataDir() + "/mime/image/x-orvane-tdx.xml"));
        EXPECT_TRUE(Read(UserDataDir() + "/mime/globs2").contains(":image/x-orvane-tdx:*.tdx"));
    }
    if (!Tool("update-desktop-database").isEmpty()) {
        const QByteArray cache = Read(UserDataDir() + "/applications/mimeinfo.cache");
        EXPECT_TRUE(cache.contains("image/x-orvane-tdx=orv32-user.desktop;")) << cache.toStdString();
        EXPECT_TRUE(cache.contains("image/bmp=orv32-user.desktop;")) << cache.toStdString();
    }

    // The next start keeps what the user made of them while they are whole.
    const QByteArray edited = Read(Entry()).replace("Name=Orvane", "Name=My Orvane") + "X-Note=mine\n";
    Write(Entry(), edited);
    const QByteArray package = Read(Package()).replace("<comment>", "<!-- edited --><comment>");
    Write(Package(), package);
    StartUp();
    EXPECT_EQ(Read(Entry()), edited);
    EXPECT_EQ(Read(Package()), package);
}

// What a full disk or a kill could leave, and an entry whose program moved
// away, are written again; nothing is written half.
TEST_F(ShellRegistrationTest, CutEmptyOrStaleRegistrationsAreWrittenAgain)
{
    const QString first = m_root.path() + "/one/lib/orvane/orv32";
    const QString second = m_root.path() + "/two/lib/orvane/orv32";
    MakeProgram(first);
    MakeProgram(second);
    ASSERT_TRUE(Register(first).desktopEntryWritten);
    const QByteArray whole = Read(Entry()), wholePackage = Read(Package());

    {
        FileSizeLimit full(64);
        if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
        QFile::remove(Entry());
        QFile::remove(Package());
        const ShellRegistration done = Register(first);
        EXPECT_FALSE(done.desktopEntryWritten);
        EXPECT_FALSE(done.mimePackageWritten);
        EXPECT_FALSE(QFile::exists(Entry()));
        EXPECT_FALSE(QFile::exists(Package()));
    }
    const struct {
        const char* what;
        QByteArray entry, package;
    } cases[] = {
        {"empty", "", ""},
        {"cut", whole.left(whole.indexOf("Icon=")), wholePackage.left(wholePackage.size() / 2)},
        {"cut in its last line", whole.left(whole.size() - 3), wholePackage.left(wholePackage.size() - 3)},
    };
    for (const auto& c : cases) {
        Write(Entry(), c.entry);
        Write(Package(), c.package);
        const ShellRegistration done = Register(first);
        EXPECT_TRUE(done.desktopEntryWritten) << c.what;
        EXPECT_TRUE(done.mimePackageWritten) << c.what;
        EXPECT_EQ(Read(Entry()), whole) << c.what;
        EXPECT_EQ(Read(Package()), wholePackage) << c.what;
    }

    // Started from another install: the entry of one that is still there stays,
    // one whose program is gone names the program that runs.
    EXPECT_FALSE(Register(second).desktopEntryWritten);
    EXPECT_TRUE(Read(Entry()).contains("\nTryExec=" + first.toUtf8() + "\n"));
    ASSERT_TRUE(QFile::remove(first));
    EXPECT_TRUE(Register(second).desktopEntryWritten);
    EXPECT_TRUE(Read(Entry()).contains("\nTryExec=" + second.toUtf8() + "\n")) << Read(Entry()).toStdString();
    EXPECT_FALSE(Register(second).mimePackageWritten);
}

// The user's entry never hides an installed one: none is written where an
// installed entry starts this program, and one written under the installed
// entry's name before goes.
TEST_F(ShellRegistrationTest, AnInstalledEntryOfThisProgramIsNotShadowed)
{
    const QString program = m_root.path() + "/usr/lib/orvane/orv32";
    MakeProgram(program);
    Write(EarlierEntry(), "[Desktop Entry]\nType=Application\nName=Orvane\nExec=/old/prefix/orv32 %f\n"
                          "TryExec=/old/prefix/orv32\nIcon=/old/prefix/orv32.png\n");
    ASSERT_TRUE(Register(program).desktopEntryWritten);
    EXPECT_FALSE(QFile::exists(EarlierEntry()));
    EXPECT_TRUE(QFile::exists(Entry()));

    // The package's entry names the installed program by its path.
    Write(SystemDataDir() + "/applications/orv32.desktop",
          Read(DataDir() + "/orv32.desktop").replace("TryExec=orv32", "TryExec=" + program.toUtf8()));
    const ShellRegistration done = Register(program);
    EXPECT_TRUE(done.installedEntryCovers);
    EXPECT_FALSE(done.desktopEntryWritten);
    EXPECT_FALSE(QFile::exists(Entry())) << "a copy of the installed entry would show the program twice";
    EXPECT_FALSE(QFile::exists(EarlierEntry()));

    // Another program than the installed one still gets its own entry.
    const QString other = m_root.path() + "/opt/orvane/orv32";
    MakeProgram(other);
    EXPECT_FALSE(Register(other).installedEntryCovers);
    EXPECT_TRUE(QFile::exists(Entry()));
    // A user's own entry under the installed name (no icon beside a program) is theirs.
    Write(EarlierEntry(), Read(DataDir() + "/orv32.desktop"));
    Register(other);
    EXPECT_TRUE(QFile::exists(EarlierEntry()));
}

TEST_F(ShellRegistrationTest, TheProgramsPathIsOneArgumentOfTheEntrysCommand)
{
    // Folder names as an unpacked archive may have them: the path stays one
    // argument and adds no key, whatever it holds.
    const struct {
        const char* folder;
        const char* exec;
    } cases[] = {
        {"orvane", "%1/orvane/orv32"},
        {"My Tools", "\"%1/My Tools/orv32\""},
        {"a$b\"c`d", "\"%1/a\\\\$b\\\\\"c\\\\`d/orv32\""},
        {"a\nTerminal=true\nX=", "\"%1/a\\nTerminal=true\\nX=/orv32\""},
        {"tab\there", "\"%1/tab\\there/orv32\""},
    };
    const QString validate = Tool("desktop-file-validate");
    for (const auto& c : cases) {
        const QString program = m_root.path() + "/progs/" + QString::fromUtf8(c.folder) + "/orv32";
        MakeProgram(program);
        QFile::remove(Entry());
        const ShellRegistration done = Register(program);
        EXPECT_TRUE(done.desktopEntryWritten) << c.folder;
        const QString entry = QString::fromUtf8(Read(Entry()));
        const QString exec = QString::fromUtf8(c.exec).arg(m_root.path() + "/progs");
        EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=%1 %f\n").arg(exec))) << c.folder << "\n"
                                                                                << entry.toStdString();
        // The source's lines and the mark.
        EXPECT_EQ(entry.count('\n'), QString::fromUtf8(Read(DataDir() + "/orv32.desktop")).count('\n') + 1) << c.folder;
        if (!validate.isEmpty()) {
            const auto [code, said] = RunTool(validate, {Entry()});
            EXPECT_EQ(code, 0) << c.folder << ": " << said;
        }
        const std::string arguments = GioArguments(Entry());
        if (!arguments.empty()) {
            QJsonArray expected{program, "%f"};
            EXPECT_EQ(arguments, QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString() + "\n")
                << c.folder;
        }
    }
    // A character no entry can carry, or a '%' that GIO drops the entry for:
    // no entry, rather than a broken one.
    for (const char* folder : {"bell\x07", "100%"}) {
        QFile::remove(Entry());
        const QString odd = m_root.path() + "/progs/" + QString::fromUtf8(folder) + "/orv32";
        MakeProgram(odd);
        EXPECT_FALSE(Register(odd).desktopEntryWritten) << folder;
        EXPECT_FALSE(QFile::exists(Entry())) << folder;
        // The package was written by the first call only.
        EXPECT_FALSE(Register(odd).mimePackageWritten) << folder;
    }
    // A folder name that is not UTF-8 would be written with U+FFFD in its
    // place, naming no program, and so again at every start: no entry.
    const QByteArray latin1 = QFile::encodeName(m_root.path() + "/progs/") + "caf\xE9";
    ASSERT_EQ(mkdir(latin1.constData(), 0700), 0);
    const QByteArray program = latin1 + "/orv32";
    const int fd = open(program.constData(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    ASSERT_GE(fd, 0);
    close(fd);
    QFile::remove(Entry());
    const ShellRegistration done =
        RegisterShellFileTypes(FromQString(DataDir() + '/'), CString(program.constData(), program.size()));
    EXPECT_FALSE(done.desktopEntryWritten);
    EXPECT_FALSE(QFile::exists(Entry())) << Read(Entry()).toStdString();
    // A name Qt cannot spell back, so the temporary folder could not remove it.
    unlink(program.constData());
    rmdir(latin1.constData());
}

// The registration runs unasked: a link planted at one of its names is
// replaced by the file, and what it names is neither written nor made.
TEST_F(ShellRegistrationTest, ALinkAtItsOwnNameIsReplacedNotWrittenThrough)
{
    const QString program = m_root.path() + "/opt/orvane/orv32";
    MakeProgram(program);
    const QString victim = m_root.path() + "/victim", dangling = m_root.path() + "/made-through-the-link";
    Write(victim, "the user's own\n");
    for (const QString& own : {Entry(), Package()}) {
        for (const QString& target : {victim, dangling}) {
            QFile::remove(Entry());
            QFile::remove(Package());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
            ASSERT_TRUE(QFile::link(target, own)) << own.toStdString();
            const ShellRegistration done = Register(program);
            EXPECT_TRUE(done.desktopEntryWritten && done.mimePackageWritten) << own.toStdString();
            EXPECT_FALSE(QFileInfo(own).isSymLink()) << own.toStdString();
            EXPECT_TRUE(Read(own).contains("X-Orvane-User-Registration")) << own.toStdString();
            EXPECT_EQ(Read(victim), "the user's own\n") << own.toStdString();
            EXPECT_FALSE(QFileInfo::exists(dangling)) << own.toStdString();
        }
    }
}

// Once an installed entry starts this program, the user's entry and package
// that a start wrote go, for whichever program they were written; the
// package only where an installed one defines its types. A user's own files
// of those names, without the mark, stay.
TEST_F(ShellRegistrationTest, AnInstalledEntryTakesOverWhatAStartWroteForTheUser)
{
    const QString installed = m_root.path() + "/usr/lib/orvane/orv32";
    const QString built = m_root.path() + "/checkout/build/bin/orv32";
    MakeProgram(installed);
    MakeProgram(built);
    const QByteArray sourceEntry = Read(DataDir() + "/orv32.desktop");
    const QByteArray sourcePackage = Read(DataDir() + "/orv32.xml");
    QByteArray bmpOnly = sourcePackage;
    bmpOnly.replace("image/x-orvane-tdx", "image/x-other");
    const QByteArray usersOwnEntry = QByteArray(sourceEntry).replace("Exec=orv32", "Exec=" + built.toUtf8());
    const struct {
        const char* what;
        bool written;  // the user's files are the ones a start of the built program wrote
        QByteArray installedPackage;
        bool entryGoes, packageGoes;
    } cases[] = {
        {"written, the installed package covers", true, sourcePackage, true, true},
        {"written, no installed package", true, "", true, false},
        {"written, the installed package lacks a type", true, bmpOnly, true, false},
        {"the user's own files", false, sourcePackage, false, false},
    };
    for (const auto& c : cases) {
        QDir(UserDataDir()).removeRecursively();
        QDir(SystemDataDir()).removeRecursively();
        if (c.written) {
            const ShellRegistration first = Register(built);
            ASSERT_TRUE(first.desktopEntryWritten && first.mimePackageWritten) << c.what;
        } else {
            Write(Entry(), usersOwnEntry);
            Write(Package(), sourcePackage);
        }
        const QByteArray entryBefore = Read(Entry()), packageBefore = Read(Package());
        Write(SystemDataDir() + "/applications/orv32.desktop",
              QByteArray(sourceEntry).replace("TryExec=orv32", "TryExec=" + installed.toUtf8()));
        if (!c.installedPackage.isEmpty()) Write(SystemDataDir() + "/mime/packages/orv32.xml", c.installedPackage);

        const ShellRegistration done = Register(installed);
        EXPECT_TRUE(done.installedEntryCovers) << c.what;
        EXPECT_FALSE(done.desktopEntryWritten || done.mimePackageWritten) << c.what;
        EXPECT_EQ(QFile::exists(Entry()), !c.entryGoes) << c.what;
        EXPECT_EQ(QFile::exists(Package()), !c.packageGoes) << c.what;
        if (!c.entryGoes) {
            EXPECT_EQ(Read(Entry()), entryBefore) << c.what;
        }
        if (!c.packageGoes) {
            EXPECT_EQ(Read(Package()), packageBefore) << c.what;
        }
        // The user's databases forget what went.
        if (c.entryGoes && !Tool("update-desktop-database").isEmpty()) {
            EXPECT_FALSE(Read(UserDataDir() + "/applications/mimeinfo.cache").contains("orv32-user.desktop")) << c.what;
        }
        if (c.packageGoes && !Tool("update-mime-database").isEmpty()) {
            EXPECT_FALSE(Read(UserDataDir() + "/mime/globs2").contains("image/x-orvane-tdx")) << c.what;
        }
    }
}

TEST_F(ShellRegistrationTest, NothingIsRegisteredWithoutTheFilesBesideTheProgram)
{
    for (const char* name : {kDesktopEntryFile, kMimePackageFile})
        ASSERT_TRUE(QFile::remove(DataDir() + '/' + name));
    const ShellRegistration done = RegisterShellFileTypes(FromQString(DataDir() + '/'), "/opt/orvane/orv32");
    EXPECT_FALSE(done.desktopEntryWritten);
    EXPECT_FALSE(done.mimePackageWritten);
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_FALSE(QFile::exists(Package()));
}

TEST_F(ShellRegistrationTest, TheDisplayControlBesideTheProgramIsRegisteredWhenTheStoreNamesNoServer)
{
    const QString server = DataDir() + "/libImgPaneCtrl.so";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_BINARY_DIR "/libImgPaneCtrl.so"), server));
    const QString key = QStringLiteral("CLSID/%1/InprocServer32").arg(QString::fromLatin1(kImgPaneClassId));
    auto named = [&] { return QSettings(ole::ClassStoreFile(), QSettings::IniFormat).value(key).toString(); };

    EXPECT_TRUE(RegisterDisplayControl(FromQString(DataDir() + '/')));
    EXPECT_EQ(named(), QFileInfo(server).canonicalFilePath());
    QWidget parent;
    QWidget* control = CreateOleControl(QString::fromLatin1(kImgPaneClassId), &parent);
    EXPECT_NE(control, nullptr) << LastControlError().toStdString();

    // A registration that names a server file that is there stays.
    EXPECT_FALSE(RegisterDisplayControl(FromQString(DataDir() + '/')));
    // One that names a file gone since is made again.
    QSettings(ole::ClassStoreFile(), QSettings::IniFormat).setValue(key, m_root.path() + "/gone/libImgPaneCtrl.so");
    EXPECT_TRUE(RegisterDisplayControl(FromQString(DataDir() + '/')));
    EXPECT_EQ(named(), QFileInfo(server).canonicalFilePath());
    // Without a server beside the program nothing is done.
    ASSERT_TRUE(QFile::remove(server));
    QSettings(ole::ClassStoreFile(), QSettings::IniFormat).remove(key);
    EXPECT_FALSE(RegisterDisplayControl(FromQString(DataDir() + '/')));
    EXPECT_TRUE(named().isEmpty());
}

}  // namespace

// The program's registrations for the user at start-up, in temporary data and
// configuration folders: the desktop entry and the MIME package of the bitmap
// and TDX files, written once from the copies beside the program and then left
// alone, read back by the desktop's own tools where they are installed; and the
// display control registered in the class store when no server is named there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

#include "app/ShellRegistration.h"
#include "framework/qt/ControlContainer.h"
#include "framework/qt/MessageBox.h"
#include "imgpane/ImgPaneCtrlIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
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

class ShellRegistrationTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const char* name : {kDesktopEntryFile, kMimePackageFile, kProgramIconFile})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/") + name, DataDir() + '/' + name)) << name;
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

    QString Entry() const { return UserDataDir() + "/applications/orv32.desktop"; }
    QString Package() const { return UserDataDir() + "/mime/packages/orv32.xml"; }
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
    EXPECT_EQ(Read(Package()), Read(QStringLiteral(ORV_SOURCE_DIR "/data/orv32.xml")));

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
        EXPECT_TRUE(cache.contains("image/x-orvane-tdx=orv32.desktop;")) << cache.toStdString();
        EXPECT_TRUE(cache.contains("image/bmp=orv32.desktop;")) << cache.toStdString();
    }

    // The next start keeps what the user made of them.
    Write(Entry(), "[Desktop Entry]\n# edited\n");
    Write(Package(), "<!-- edited -->\n");
    StartUp();
    EXPECT_EQ(Read(Entry()), "[Desktop Entry]\n# edited\n");
    EXPECT_EQ(Read(Package()), "<!-- edited -->\n");
}

TEST_F(ShellRegistrationTest, TheProgramsPathIsOneArgumentOfTheEntrysCommand)
{
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/orvane/orv32", "/opt/orvane/orv32"},
        {"/opt/My Tools/orv32", "\"/opt/My Tools/orv32\""},
        {"/opt/100%/a$b\"c/orv32", "\"/opt/100%%/a\\\\$b\\\\\"c/orv32\""},
    };
    const QString validate = Tool("desktop-file-validate");
    for (const auto& c : cases) {
        QFile::remove(Entry());
        const ShellRegistration done = RegisterShellFileTypes(FromQString(DataDir() + '/'), c.program);
        EXPECT_TRUE(done.desktopEntryWritten) << c.program;
        const QString entry = QString::fromUtf8(Read(Entry()));
        EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=%1 %f\n").arg(QString::fromUtf8(c.exec))))
            << c.program << "\n"
            << entry.toStdString();
        if (!validate.isEmpty()) {
            const auto [code, said] = RunTool(validate, {Entry()});
            EXPECT_EQ(code, 0) << c.program << ": " << said;
        }
    }
    // The package was written by the first call only.
    EXPECT_FALSE(RegisterShellFileTypes(FromQString(DataDir() + '/'), "/opt/orvane/orv32").mimePackageWritten);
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

#include "app/ShellRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "framework/qt/OleControl.h"
#include "framework/gui/QtText.h"
#include "imgpane/ImgPaneCtrlIds.h"

namespace {

// How long a database refresh may take before start-up goes on without it.
constexpr int kRefreshMs = 30000;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whole or not at all, so that a later start never finds half a file and
// leaves it alone.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A path as one argument of the entry's Exec key: quoted, with the characters
// that quoting reserves escaped, then as the key's string value ('\' doubled,
// '%' as "%%").
QString ExecArgument(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,=-]+$"));
    if (plain.match(path).hasMatch()) return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted.replace('\\', QStringLiteral("\\\\")).replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

// The installed entry names the program by its name on PATH and the icon by its
// theme name; the user's copy names the running program and the icon beside it,
// wherever the program was installed.
QByteArray UserDesktopEntry(const QByteArray& installed, const QString& program, const QString& icon)
{
    QStringList lines = QString::fromUtf8(installed).split('\n');
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + ExecArgument(program) + QStringLiteral(" %f");
        else if (line.startsWith(QStringLiteral("TryExec=")))
            line = QStringLiteral("TryExec=") + QString(program).replace('\\', QStringLiteral("\\\\"));
        else if (line.startsWith(QStringLiteral("Icon=")) && QFileInfo(icon).isFile())
            line = QStringLiteral("Icon=") + QString(icon).replace('\\', QStringLiteral("\\\\"));
    }
    return lines.join('\n').toUtf8();
}

void Refresh(const char* tool, const QString& folder)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (found.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(found, {folder});
    if (process.waitForStarted() && !process.waitForFinished(kRefreshMs)) process.kill();
}

}  // namespace

ShellRegistration RegisterShellFileTypes(const CString& folder, const CString& program)
{
    ShellRegistration done;
    const QString source = ToQString(folder);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return done;

    const QString entry = data + QStringLiteral("/applications/") + QString::fromLatin1(kDesktopEntryFile);
    const QByteArray installedEntry = ReadAll(source + QString::fromLatin1(kDesktopEntryFile));
    if (!QFileInfo::exists(entry) && !installedEntry.isEmpty()) {
        const QString icon = source + QString::fromLatin1(kProgramIconFile);
        done.desktopEntryWritten =
            WriteWhole(entry, UserDesktopEntry(installedEntry, ToQString(program), QFileInfo(icon).absoluteFilePath()));
    }
    const QString package = data + QStringLiteral("/mime/packages/") + QString::fromLatin1(kMimePackageFile);
    const QByteArray installedPackage = ReadAll(source + QString::fromLatin1(kMimePackageFile));
    if (!QFileInfo::exists(package) && !installedPackage.isEmpty())
        done.mimePackageWritten = WriteWhole(package, installedPackage);

    if (done.desktopEntryWritten) Refresh("update-desktop-database", QFileInfo(entry).absolutePath());
    if (done.mimePackageWritten) Refresh("update-mime-database", data + QStringLiteral("/mime"));
    return done;
}

bool RegisterDisplayControl(const CString& folder)
{
    const QString registered = QSettings(ole::ClassStoreFile(), QSettings::IniFormat)
                                   .value(ole::ClassKey(QString::fromLatin1(kImgPaneClassId), ole::kInprocServer))
                                   .toString();
    if (!registered.isEmpty() && QFileInfo(registered).isFile()) return false;
    const QString server = ToQString(folder) + QString::fromLatin1(kDisplayControlFile);
    if (!QFileInfo(server).isFile()) return false;
    QLibrary library(QFileInfo(server).absoluteFilePath());
    using RegisterFn = HRESULT (*)();
    auto registerServer = reinterpret_cast<RegisterFn>(library.resolve("DllRegisterServer"));
    // The server stays loaded: what it wrote may still sit in Qt's settings cache,
    // and strings of its own data would dangle there once it was unloaded.
    return registerServer && SUCCEEDED(registerServer());
}

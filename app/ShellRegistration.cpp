#include "app/ShellRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

#include "framework/AtomicFile.h"
#include "framework/PrivateFolder.h"
#include "framework/qt/OleControl.h"
#include "framework/gui/QtText.h"
#include "imgpane/ImgPaneCtrlIds.h"

namespace {

// How long a database refresh may take before start-up goes on without it.
constexpr int kRefreshMs = 30000;
constexpr const char* kEntryGroup = "[Desktop Entry]";
// What marks the entry and the package this program wrote for the user, so that
// only those go once an installed registration covers them; a key of the entry,
// a comment of the package.
constexpr const char* kRegistrationMark = "X-Orvane-User-Registration";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

// One of the registration's own files: a link planted at its name is none, so
// nothing is read through it.
QByteArray ReadOwn(const QString& path) { return QFileInfo(path).isSymLink() ? QByteArray() : ReadAll(path); }

// Through the one whole-or-nothing writer, so that a later start never finds
// half a file. A link at the name is replaced, not written through: the
// registration runs unasked and writes only its own files.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return false;
    return WriteWholeFile(QFile::encodeName(path).constData(), bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A text as a desktop entry's string value: '\', newline, tab and carriage
// return as the Desktop Entry rules escape them.
QString StringValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

// The string escapes read back; what follows a lone '\' stays as it is.
QString Unescaped(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        text += next == 'n'   ? QChar('\n')
                : next == 't' ? QChar('\t')
                : next == 'r' ? QChar('\r')
                : next == 's' ? QChar(' ')
                              : next;
    }
    return text;
}

// A value can carry every character but the control characters without an escape.
bool EntryCanCarry(const QString& text)
{
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != '\n' && c != '\t' && c != '\r') || c.unicode() == 0x7F) return false;
    return true;
}

// GIO looks for the program of Exec before it turns "%%" into '%', so it drops
// an entry whose program path holds a '%' (GLib 2.74): such a program gets none.
// An entry is UTF-8: a path whose bytes are not would name another program.
bool ExecCanCarry(const CString& program)
{
    const QString path = ToQPath(program);
    return FromQPath(path) == program && EntryCanCarry(path) && !path.contains('%');
}

// A path as one argument of the entry's Exec key: quoted, with the characters
// that quoting reserves escaped, then as the key's string value.
QString ExecArgument(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,=-]+$"));
    QString argument = path;
    if (!plain.match(path).hasMatch()) {
        QString quoted;
        for (const QChar c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        argument = '"' + quoted + '"';
    }
    return StringValue(argument);
}

// The keys of an entry's main group with their raw values, in order.
QList<QPair<QString, QString>> EntryKeys(const QByteArray& entry)
{
    QList<QPair<QString, QString>> keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(entry).split('\n')) {
        if (line.startsWith('[')) {
            inGroup = line.trimmed() == QLatin1String(kEntryGroup);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0 && !line.startsWith('#'))
            keys.append({line.left(equals).trimmed(), line.mid(equals + 1)});
    }
    return keys;
}

QString EntryValue(const QByteArray& entry, const QString& key)
{
    for (const auto& [name, value] : EntryKeys(entry))
        if (name == key) return Unescaped(value.trimmed());
    return QString();
}

// The program an entry starts (TryExec, else Exec's first argument), found as
// the desktop finds it: a path as it is, a name on PATH; canonical, or empty
// when there is no such program.
QString EntryProgram(const QByteArray& entry)
{
    QString program = EntryValue(entry, QStringLiteral("TryExec"));
    if (program.isEmpty()) {
        const QString exec = EntryValue(entry, QStringLiteral("Exec"));
        if (exec.startsWith('"')) {
            for (qsizetype i = 1; i < exec.size() && exec[i] != '"'; ++i)
                program += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
        } else {
            program = exec.section(' ', 0, 0);
        }
    }
    if (program.isEmpty()) return QString();
    if (!program.contains('/')) program = QStandardPaths::findExecutable(program);
    const QFileInfo found(program);
    return found.isFile() && found.isExecutable() ? found.canonicalFilePath() : QString();
}

// Whole: it ends with its last line, and has every key of the installed entry.
bool EntryIsWhole(const QByteArray& entry, const QByteArray& installed)
{
    if (!entry.endsWith('\n')) return false;
    QStringList names;
    for (const auto& key : EntryKeys(entry))
        names << key.first;
    for (const auto& key : EntryKeys(installed))
        if (!names.contains(key.first)) return false;
    return true;
}

bool PackageIsWhole(const QByteArray& package)
{
    QXmlStreamReader reader(package);
    bool rooted = false;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && !rooted) {
            if (reader.name() != QLatin1String("mime-info")) return false;
            rooted = true;
        }
    return rooted && !reader.hasError();
}

// What this program wrote under the installed entry's name before: an entry
// with the icon beside its program, where an installed one names the icon of the theme.
bool IsEarlierUserEntry(const QByteArray& entry)
{
    const QString icon = EntryValue(entry, QStringLiteral("Icon"));
    return icon.startsWith('/') && icon.endsWith('/' + QString::fromLatin1(kProgramIconFile));
}

// The user's entry this program wrote: marked, or, from a version before the
// mark, with the icon beside its program.
bool IsWrittenUserEntry(const QByteArray& entry)
{
    return EntryValue(entry, QString::fromLatin1(kRegistrationMark)) == QLatin1String("true") ||
           IsEarlierUserEntry(entry);
}

bool IsWrittenPackage(const QByteArray& package) { return package.contains(QByteArray("<!-- ") + kRegistrationMark); }

// The installed package marked as the user's copy: after its XML declaration.
QByteArray MarkedPackage(const QByteArray& installed)
{
    const QByteArray mark =
        QByteArray("<!-- ") + kRegistrationMark +
        ": written by orv32 at its start; it goes once an installed package covers its types. -->\n";
    const qsizetype declarationEnd = installed.startsWith("<?xml") ? installed.indexOf('\n') + 1 : 0;
    return installed.left(declarationEnd) + mark + installed.mid(declarationEnd);
}

// The types a package defines.
QStringList PackageTypes(const QByteArray& package)
{
    QStringList types;
    QXmlStreamReader reader(package);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("mime-type"))
            types << reader.attributes().value(QLatin1String("type")).toString();
    return reader.hasError() ? QStringList() : types;
}

// The installed entry names the program by its name on PATH and the icon by its
// theme name; the user's copy names the running program and the icon beside it,
// wherever the program was installed.
QByteArray UserDesktopEntry(const QByteArray& installed, const QString& program, const QString& icon)
{
    QStringList lines = QString::fromUtf8(installed).split('\n');
    for (QString& line : lines) {
        if (line == QLatin1String(kEntryGroup))
            line += '\n' + QString::fromLatin1(kRegistrationMark) + QStringLiteral("=true");
        else if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + ExecArgument(program) + QStringLiteral(" %f");
        else if (line.startsWith(QStringLiteral("TryExec=")))
            line = QStringLiteral("TryExec=") + StringValue(program);
        else if (line.startsWith(QStringLiteral("Icon=")) && QFileInfo(icon).isFile() && EntryCanCarry(icon))
            line = QStringLiteral("Icon=") + StringValue(icon);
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
    const QString source = ToQPath(folder);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return done;
    const QString applications = data + QStringLiteral("/applications/");
    const QString running = ToQPath(program);
    const QString canonical = QFileInfo(running).canonicalFilePath();
    const QString package = data + QStringLiteral("/mime/packages/") + QString::fromLatin1(kMimePackageFile);
    const QByteArray userPackage = ReadOwn(package);

    // An earlier registration under the installed name would hide the installed entry.
    bool removed = false;
    const QString earlier = applications + QString::fromLatin1(kDesktopEntryFile);
    if (const QByteArray bytes = ReadOwn(earlier); !bytes.isEmpty() && IsEarlierUserEntry(bytes))
        removed = QFile::remove(earlier);

    // The installed registrations: does an entry start this program, and does a
    // package other than the user's copy define every type of that copy?
    const QStringList userTypes = PackageTypes(userPackage);
    bool installedPackageCovers = false;
    for (const QString& dataFolder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QByteArray installed =
            ReadAll(dataFolder + QStringLiteral("/applications/") + QString::fromLatin1(kDesktopEntryFile));
        if (!installed.isEmpty() && !canonical.isEmpty() && EntryProgram(installed) == canonical)
            done.installedEntryCovers = true;
        const QString installedPackage =
            dataFolder + QStringLiteral("/mime/packages/") + QString::fromLatin1(kMimePackageFile);
        if (QFileInfo(installedPackage).absoluteFilePath() == QFileInfo(package).absoluteFilePath()) continue;
        const QStringList types = PackageTypes(ReadAll(installedPackage));
        if (!userTypes.isEmpty() &&
            std::all_of(userTypes.begin(), userTypes.end(), [&](const QString& t) { return types.contains(t); }))
            installedPackageCovers = true;
    }

    const QString entry = applications + QString::fromLatin1(kUserDesktopEntryFile);
    const QByteArray installedEntry = ReadAll(source + QString::fromLatin1(kDesktopEntryFile));
    const QByteArray userEntry = ReadOwn(entry);
    const QString userProgram = EntryProgram(userEntry);
    bool packageRemoved = false;
    if (done.installedEntryCovers) {
        // The installed entry is the one: the copy this program wrote, for
        // whichever program, would only show it twice; a user's own file stays.
        if (IsWrittenUserEntry(userEntry)) removed = QFile::remove(entry) || removed;
        if (installedPackageCovers && IsWrittenPackage(userPackage)) packageRemoved = QFile::remove(package);
    } else if (!(EntryIsWhole(userEntry, installedEntry) && !userProgram.isEmpty()) && !installedEntry.isEmpty() &&
               ExecCanCarry(program)) {
        const QString icon = source + QString::fromLatin1(kProgramIconFile);
        done.desktopEntryWritten =
            WriteWhole(entry, UserDesktopEntry(installedEntry, running, QFileInfo(icon).absoluteFilePath()));
    }
    const QByteArray installedPackage = ReadAll(source + QString::fromLatin1(kMimePackageFile));
    if (!done.installedEntryCovers && !installedPackage.isEmpty() && !PackageIsWhole(userPackage))
        done.mimePackageWritten = WriteWhole(package, MarkedPackage(installedPackage));

    if (done.desktopEntryWritten || removed) Refresh("update-desktop-database", QFileInfo(entry).absolutePath());
    if (done.mimePackageWritten || packageRemoved) Refresh("update-mime-database", data + QStringLiteral("/mime"));
    return done;
}

bool RegisterDisplayControl(const CString& folder)
{
    CarryOverFile(FromQPath(ole::EarlierClassStoreFile()), FromQPath(ole::ClassStoreFile()),
                  FromQPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    const QString registered = QSettings(ole::ClassStoreFile(), QSettings::IniFormat)
                                   .value(ole::ClassKey(QString::fromLatin1(kImgPaneClassId), ole::kInprocServer))
                                   .toString();
    if (!registered.isEmpty() && QFileInfo(registered).isFile()) return false;
    const QString server = ToQPath(folder) + QString::fromLatin1(kDisplayControlFile);
    if (!QFileInfo(server).isFile()) return false;
    // The store is made by the server's settings, which would make its folder as the umask says.
    MakePrivateFolder(FromQPath(QFileInfo(ole::ClassStoreFile()).absolutePath()));
    QLibrary library(QFileInfo(server).absoluteFilePath());
    using RegisterFn = HRESULT (*)();
    auto registerServer = reinterpret_cast<RegisterFn>(library.resolve("DllRegisterServer"));
    // The server stays loaded: what it wrote may still sit in Qt's settings cache,
    // and strings of its own data would dangle there once it was unloaded.
    return registerServer && SUCCEEDED(registerServer());
}

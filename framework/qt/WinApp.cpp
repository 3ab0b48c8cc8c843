/*
 * Runs the application's life cycle and keeps its settings, recent files and documents. The
 * constructor registers the object for AfxGetApp, and Run then calls the hooks around the event
 * loop. Settings calls go through Profile, which picks the file, and writes pass their result
 * through Written, which reports the first failure. The recent-file list is held in memory and
 * saved through the same settings calls. Opening a file looks for a document already open on it
 * before a template is chosen.
 */
#include "framework/qt/WinApp.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "framework/AtomicFile.h"
#include "framework/InstallPaths.h"
#include "framework/ScopedValue.h"
#include "framework/SystemError.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/ProfileStore.h"
#include "framework/gui/QtText.h"

namespace {

// Set by the CWinApp constructor and cleared by the destructor; not owned.
CWinApp* g_app = nullptr;

QString Key(const char* section, const char* entry)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(entry);
}

// "Software\A\B\" -> the parts A, B as they are; the leading "Software" goes.
QStringList RegistryParts(const CString& keyPath)
{
    // Skipping empty parts makes leading, trailing and doubled backslashes harmless:
    // "Software\A\\B\" gives A and B.
    QStringList parts = ToQPath(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    return parts;
}

// A part as a Linux program names its files: lower case, every run of other
// characters than letters, digits, '.' and '_' one '-', none at either end;
// nothing left (or a name of the folders "." and "..") is "_".
QString LinuxName(const QString& part)
{
    // " A & B." becomes "-a-b." in the loop and "a-b" after the trimming below.
    QString name;
    for (const QChar c : part.toLower()) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (kept)
            name += c;
        else if (!name.endsWith('-'))
            name += '-';
    }
    // Dashes and dots are taken off together, so a mixed start such as "-.-" goes completely, and
    // ".." ends up empty and is returned as "_".
    while (name.startsWith('-') || name.startsWith('.'))
        name.remove(0, 1);
    while (name.endsWith('-') || name.endsWith('.'))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString ConfigRoot() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

// Where the store of a registry path was before it had the program's folder:
// each part one folder level, a '/' as '_'.
QString EarlierUserRegistryFile(const CString& keyPath)
{
    // "Software\A\B\" gives "<config>/A/B.ini" here, with the case kept, where UserRegistryFile
    // gives "<config>/b/a.ini".
    QStringList parts = RegistryParts(keyPath);
    for (QString& part : parts) {
        part.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (part == QLatin1String(".") || part == QLatin1String("..")) part = QStringLiteral("_");
    }
    if (parts.isEmpty()) parts << QStringLiteral("_");
    const QString file = parts.takeLast() + QStringLiteral(".ini");
    QString path = ConfigRoot();
    for (const QString& part : parts)
        path += QLatin1Char('/') + part;
    return path + QLatin1Char('/') + file;
}

bool EndsWithNoCase(const CString& text, const CString& end)
{
    // An empty ending matches nothing; otherwise a template with an empty extension would claim
    // every file. The length test keeps Right from being compared for a text shorter than the
    // ending.
    return !end.IsEmpty() && text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).CompareNoCase(end) == 0;
}

}  // namespace

CWinApp* AfxGetApp() { return g_app; }

QString UserRegistryFile(const CString& keyPath)
{
    QStringList parts;
    for (const QString& part : RegistryParts(keyPath))
        parts << LinuxName(part);
    if (parts.isEmpty()) parts << QStringLiteral("_");
    // "Company\Program\": the program's folder, the company's file in it.
    const QString folder = parts.takeLast();
    // With a single part, folder and file share its name: "Demo" gives "demo/demo.ini". A path
    // with no parts at all gives "_/_.ini".
    const QString file = parts.isEmpty() ? folder : parts.join(QLatin1Char('-'));
    return ConfigRoot() + QLatin1Char('/') + folder + QLatin1Char('/') + file + QStringLiteral(".ini");
}

namespace {

// The store moves from the earlier layout once; the configuration folder stays.
void CarryOverEarlierUserRegistryFile(const CString& keyPath)
{
    CarryOverFile(FromQPath(EarlierUserRegistryFile(keyPath)), FromQPath(UserRegistryFile(keyPath)),
                  FromQPath(ConfigRoot()));
}

// "Software\<key>\<name>\", or the name alone without a key.
CString RegistryPath(const CWinApp& app)
{
    return app.m_pszRegistryKey.IsEmpty() ? app.m_pszAppName
                                          : "Software\\" + app.m_pszRegistryKey + "\\" + app.m_pszAppName + "\\";
}

}  // namespace

CString ReadUserRegistryValue(const CString& keyPath, const CString& valueName)
{
    // Comes before the existence test, so that a store still in the earlier layout is moved first
    // and its value found.
    CarryOverEarlierUserRegistryFile(keyPath);
    const QString file = UserRegistryFile(keyPath);
    if (!QFileInfo::exists(file)) return CString();
    QSettings store(file, QSettings::IniFormat);
    // The one value read here is a folder.
    return FromQPath(store.value(ToQString(valueName)).toString());
}

CString AfxGetProgramDir() { return CString(orv::install::ProgramFolder().c_str()); }

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp()
{
    // Documents may reach the application while they close.
    m_templates.clear();
    // Another instance may have registered itself since; its pointer is left alone.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return 0; }

// ExitInstance runs on both ways out. When InitInstance fails its result is dropped and the exit
// code is 1; otherwise its result is the exit code.
int CWinApp::Run()
{
    if (!InitInstance()) {
        ExitInstance();
        return 1;
    }
    {
        // The inner block ends the scope of this flag before ExitInstance is called, so
        // IsInEventLoop is already false there.
        const ScopedValue<bool> running(m_bInEventLoop, true);
        QApplication::exec();
    }
    return ExitInstance();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // QCoreApplication supplies the arguments, so the application object has to exist by now.
    ParseArguments(QCoreApplication::arguments(), info, m_lpCmdLine);
}

void CWinApp::ParseArguments(const QStringList& arguments, CCommandLineInfo& info, CString& commandLine)
{
    // Drops the program's name; a list holding nothing else leaves an empty command line and no
    // file name.
    const QStringList rest = arguments.mid(1);
    // The command line names a file.
    commandLine = FromQPath(rest.join(QLatin1Char(' ')));
    for (const QString& argument : rest) {
        if (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) {
            // A path is no option: only a flag word counts as one.
            const QString flag = argument.mid(1);
            // "/home/a.dat" leaves "home/a.dat", whose slash marks it as a path, so it goes on to
            // the file name below. "-nologo" has no slash and is an option. A lone "-" has no flag
            // word and is taken as a file name.
            if (!flag.isEmpty() && !flag.contains(QLatin1Char('/'))) {
                if (flag.compare(QLatin1String("nologo"), Qt::CaseInsensitive) == 0) info.m_bShowSplash = FALSE;
                // Options other than nologo are passed over without a message and never become the
                // file name.
                continue;
            }
        }
        // Only the first name counts; later ones stay visible in commandLine alone.
        if (info.m_strFileName.IsEmpty()) info.m_strFileName = FromQPath(argument);
    }
}

// Nothing is reopened here or in SetProfileFile: Profile compares paths at its next call and
// changes stores then.
void CWinApp::SetRegistryKey(const CString& key) { m_pszRegistryKey = key; }

void CWinApp::SetProfileFile(const CString& path) { m_profileFile = path; }

CString CWinApp::GetProfileFile() const
{
    return m_profileFile.IsEmpty() ? FromQPath(UserRegistryFile(RegistryPath(*this))) : m_profileFile;
}

// Makes the store on first use and replaces it when the profile's path has changed. A reference
// from an earlier call is dead after such a replacement, so callers fetch it anew each time
// instead of keeping it.
CProfileStore& CWinApp::Profile() const
{
    const QString file = ToQPath(GetProfileFile());
    if (!m_profile || file != m_profile->Path()) {
        // Only the registry key's file has an earlier layout; a file set by SetProfileFile is used
        // as it is. The move has to come before the store is made on the new path.
        if (m_profileFile.IsEmpty()) CarryOverEarlierUserRegistryFile(RegistryPath(*this));
        m_profile = std::make_unique<CProfileStore>(file);
    }
    return *m_profile;
}

BOOL CWinApp::Written(bool result)
{
    // The error is fetched first, because the message box runs an event loop in which another
    // settings write could replace it.
    const int error = result ? 0 : Profile().LastError();
    if (!result && !m_bProfileFailureShown) {
        // Once a session: every setting written after a full disk fails the same way.
        m_bProfileFailureShown = true;
        AfxMessageBox("Unable to save the settings in " + GetProfileFile() + ".\r\n" + SystemErrorText(error) +
                          ". The file keeps the settings it held; settings changed now may not be kept.",
                      MB_OK | MB_ICONEXCLAMATION);
    }
    return result ? TRUE : FALSE;
}

int CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    const QVariant value = Profile().Values().value(Key(section, entry));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    // The value is read as text, since an INI file hands numbers back as strings. " 12 " gives 12,
    // while "12px" or a number too large for int gives the default.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    return Written(Profile().Change([&](QSettings& store) { store.setValue(Key(section, entry), value); }));
}

// Shared by GetProfileString and GetProfilePath, which differ only in the conversion passed as
// fromQt. The default stands in for a missing entry only: one stored with empty text returns empty
// text.
CString CWinApp::GetProfileText(const char* section, const char* entry, const char* defaultValue,
                                CString (*fromQt)(const QString&)) const
{
    const QVariant value = Profile().Values().value(Key(section, entry));
    if (!value.isValid()) return CString(defaultValue);
    return fromQt(value.toString());
}

BOOL CWinApp::WriteProfileText(const char* section, const char* entry, const char* value,
                               QString (*toQt)(const CString&))
{
    return Written(Profile().Change([&](QSettings& store) {
        // A null entry is tested before the value, so the section goes whatever value was passed.
        // QSettings::remove on a group name takes all keys below it.
        if (!entry)
            store.remove(QString::fromLatin1(section));
        else if (!value)
            store.remove(Key(section, entry));
        else
            store.setValue(Key(section, entry), toQt(value));
    }));
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) const
{
    return GetProfileText(section, entry, defaultValue, FromQString);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    return WriteProfileText(section, entry, value, ToQString);
}

CString CWinApp::GetProfilePath(const char* section, const char* entry, const char* defaultValue) const
{
    return GetProfileText(section, entry, defaultValue, FromQPath);
}

BOOL CWinApp::WriteProfilePath(const char* section, const char* entry, const char* value)
{
    return WriteProfileText(section, entry, value, ToQPath);
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data) const
{
    data.clear();
    const QVariant value = Profile().Values().value(Key(section, entry));
    // QSettings marks byte arrays in the INI file and reads them back as QByteArray. An entry
    // written as plain text has another type and is refused, with data already emptied.
    if (value.typeId() != QMetaType::QByteArray) return FALSE;
    const QByteArray bytes = value.toByteArray();
    data.assign(bytes.begin(), bytes.end());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes)
{
    const QByteArray value(reinterpret_cast<const char*>(data), static_cast<qsizetype>(bytes));
    return Written(Profile().Change([&](QSettings& store) { store.setValue(Key(section, entry), value); }));
}

CStringArray CWinApp::GetProfileEntries(const char* section) const
{
    QSettings& store = Profile().Values();
    // The group has to be closed again: the store is shared, and an open group would be put in
    // front of every later key. Inside it, childKeys gives names without the section and leaves
    // out nested groups.
    store.beginGroup(QString::fromLatin1(section));
    const QStringList keys = store.childKeys();
    store.endGroup();
    CStringArray out;
    for (const QString& key : keys)
        out.Add(FromQString(key));
    return out;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    // A maximum of 0 turns the list off: nothing is read here, and AddToRecentFileList returns at
    // once.
    m_maxRecentFiles = maxRecentFiles > kMaxRecentFiles ? kMaxRecentFiles : maxRecentFiles;
    m_recentFiles.RemoveAll();
    for (UINT i = 1; i <= m_maxRecentFiles; ++i) {
        CString entry;
        entry.Format("File%u", i);
        const CString path = GetProfilePath("Recent File List", entry);
        // Missing numbers are closed up: with only File1 and File3 stored, the list holds two
        // entries at index 0 and 1.
        if (!path.IsEmpty()) m_recentFiles.Add(path);
    }
}

void CWinApp::AddToRecentFileList(const CString& name)
{
    if (m_maxRecentFiles == 0 || name.IsEmpty()) return;
    // The list outlives the folder the program was started in.
    const CString path = FromQPath(QFileInfo(ToQPath(name)).absoluteFilePath());
    // The old place is removed before the path goes in front. With a maximum of 4, adding c to a,
    // b, c, d gives c, a, b, d; adding e to a, b, c, d gives e, a, b, c, as the loop below drops
    // the last.
    for (int i = 0; i < m_recentFiles.GetSize(); ++i)
        if (m_recentFiles[i] == path) {
            m_recentFiles.RemoveAt(i);
            break;
        }
    m_recentFiles.InsertAt(0, path);
    while (m_recentFiles.GetSize() > static_cast<int>(m_maxRecentFiles))
        m_recentFiles.RemoveAt(m_recentFiles.GetSize() - 1);
    SaveRecentFiles();
}

BOOL CWinApp::OpenChosenFile(const CString& path) { return OpenDocumentFile(path) != nullptr; }

BOOL CWinApp::OpenRecentFile(int index)
{
    if (index < 0 || index >= m_recentFiles.GetSize()) return FALSE;
    // Keeps the path itself, because the index may point to another entry once opening has changed
    // the list.
    const CString path = m_recentFiles[index];
    const BOOL opened = OpenChosenFile(path);
    if (!opened) {
        // The list may have changed while the document reported its failure.
        for (int i = 0; i < m_recentFiles.GetSize(); ++i)
            if (m_recentFiles[i] == path) {
                m_recentFiles.RemoveAt(i);
                break;
            }
        SaveRecentFiles();
    }
    return opened;
}

// Writes every slot up to the maximum, not just the filled ones. With 2 paths and a maximum of 4,
// File3 and File4 get a null value, which removes entries left from a longer list.
void CWinApp::SaveRecentFiles()
{
    for (UINT i = 1; i <= m_maxRecentFiles; ++i) {
        CString entry;
        entry.Format("File%u", i);
        const int index = static_cast<int>(i) - 1;
        WriteProfilePath("Recent File List", entry,
                         index < m_recentFiles.GetSize() ? static_cast<const char*>(m_recentFiles[index]) : nullptr);
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    // Ownership passes to the vector here, so the caller must not delete the template; null is
    // ignored.
    if (docTemplate) m_templates.emplace_back(docTemplate);
}

namespace {

// One name for a file however it is named: the links on its way followed, or,
// for a name no file has (yet), the name made absolute.
QString FileIdentity(const CString& path)
{
    const QFileInfo file(ToQPath(path));
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

}  // namespace

// Both sides go through FileIdentity, so a file opened by way of a link is found under its real
// name too. Documents without a path are skipped.
CDocument* CWinApp::FindOpenDocument(const char* path) const
{
    const CString name(path);
    if (name.IsEmpty()) return nullptr;
    const QString wanted = FileIdentity(name);
    for (const auto& docTemplate : m_templates)
        for (const auto& document : docTemplate->GetDocuments())
            if (!document->GetPathName().IsEmpty() && FileIdentity(document->GetPathName()) == wanted)
                return document.get();
    return nullptr;
}

CDocument* CWinApp::OpenDocumentFile(const char* path)
{
    const CString name(path);
    if (name.IsEmpty()) return nullptr;
    // Keeps one file from being opened as two documents. The document is returned even when it has
    // no view or its frame is not a CMDIChildWnd; only the activation is then left out.
    if (CDocument* open = FindOpenDocument(path)) {
        if (CView* view = open->GetFirstView())
            if (auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) frame->ActivateFrame();
        return open;
    }
    CDocTemplate* chosen = nullptr;
    for (const auto& docTemplate : m_templates) {
        CString extension;
        // Templates are asked in the order they were added, and the first match wins. With the
        // extension ".abc", "X.ABC" matches, as case is ignored.
        if (docTemplate->GetDocString(extension, CDocTemplate::filterExt) && EndsWithNoCase(name, extension)) {
            chosen = docTemplate.get();
            break;
        }
    }
    // No template claims the extension: the first one with a file type tries it.
    for (const auto& docTemplate : m_templates) {
        if (chosen) break;
        CString extension;
        if (docTemplate->GetDocString(extension, CDocTemplate::filterExt)) chosen = docTemplate.get();
    }
    return chosen ? chosen->OpenDocumentFile(path) : nullptr;
}

void CWinApp::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
}

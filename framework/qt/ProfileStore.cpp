#include "framework/qt/ProfileStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "framework/AtomicFile.h"
#include "framework/CFile.h"
#include "framework/PrivateFolder.h"

namespace {

constexpr const char* kCopyName = "/profile.ini";

// The file's bytes; a missing file is empty. 0 or the system's error.
int ReadBytes(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.append(buffer, n);
    }
    close(fd);
    return error;
}

// 0 or the system's error.
int WriteBytes(const QString& path, const QByteArray& bytes)
{
    CFile file;
    CFileException error;
    if (!file.Open(QFile::encodeName(path).constData(), CFile::modeWrite | CFile::modeCreate, &error))
        return error.m_lOsError ? static_cast<int>(error.m_lOsError) : EIO;
    try {
        file.Write(bytes.constData(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (const CFileException& failure) {
        return failure.m_lOsError ? static_cast<int>(failure.m_lOsError) : EIO;
    }
    return 0;
}

// QSettings on a copy of bytes in scratch, its values read; null with error set when no copy can be made.
std::unique_ptr<QSettings> SettingsOnCopy(const CScratchFolder& scratch, const QByteArray& bytes, int& error)
{
    error = scratch.Error();
    if (error) return nullptr;
    const QString copy = QFile::decodeName(static_cast<const char*>(scratch.Path())) + QLatin1String(kCopyName);
    error = WriteBytes(copy, bytes);
    if (error) return nullptr;
    auto settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    // Read now: the copy goes with its folder.
    settings->allKeys();
    return settings;
}

CString Folder(const QString& path) { return CString(QFile::encodeName(QFileInfo(path).absolutePath()).constData()); }

}  // namespace

CProfileStore::CProfileStore(QString path) : m_path(std::move(path))
{
    QByteArray bytes;
    if (ReadBytes(m_path, bytes) == 0 && !bytes.isEmpty()) {
        CScratchFolder scratch(Folder(m_path));
        int error = 0;
        m_values = SettingsOnCopy(scratch, bytes, error);
    }
    // Without a copy (a folder the user may not write), the values come from
    // the file itself, or from nothing.
    if (!m_values) {
        m_values = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        m_values->allKeys();
    }
}

CProfileStore::~CProfileStore() = default;

bool CProfileStore::Change(const std::function<void(QSettings&)>& change)
{
    m_lastError = Changed(change);
    return m_lastError == 0;
}

int CProfileStore::Changed(const std::function<void(QSettings&)>& change)
{
    // The settings name programs the workbench starts: a folder made for them is the user's alone.
    if (const int error = MakePrivateFolder(Folder(m_path))) return error;
    QByteArray bytes;
    int error = ReadBytes(m_path, bytes);
    if (error) return error;

    CScratchFolder scratch(Folder(m_path));
    std::unique_ptr<QSettings> store = SettingsOnCopy(scratch, bytes, error);
    if (!store) return error;
    change(*store);
    errno = 0;
    store->sync();
    // A file QSettings found odd (FormatError) is still written; only its failed
    // save counts, and it keeps no reason: what it left in errno is the one there is.
    if (store->status() == QSettings::AccessError) return errno ? errno : EIO;
    error = ReadBytes(store->fileName(), bytes);
    if (error) return error;
    CFileException failure;
    if (!WriteWholeFile(QFile::encodeName(m_path).constData(), bytes.constData(), static_cast<size_t>(bytes.size()),
                        &failure))
        return failure.m_lOsError ? static_cast<int>(failure.m_lOsError) : EIO;
    // The store keeps the values once its copy goes with the folder; the sync
    // QSettings posted itself for the change would read the gone copy as empty.
    QCoreApplication::removePostedEvents(store.get(), QEvent::UpdateRequest);
    m_values = std::move(store);
    return 0;
}

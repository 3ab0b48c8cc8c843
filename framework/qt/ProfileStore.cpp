#include "framework/qt/ProfileStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "framework/AtomicFile.h"
#include "framework/CFile.h"

namespace {

// Scratch files need no disk: where a memory file system is at hand they go
// there, so that QSettings's own sync to the disk costs nothing.
QString ScratchFolder()
{
    static const QString folder = [] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
    }();
    return folder;
}

// A fresh, empty file of a name never used before; empty when none can be made.
QString NewScratch()
{
    const QString folder = ScratchFolder();
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.orv-profile-XXXXXX"));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return QString();
    close(fd);
    return QFile::decodeName(name.data());
}

// Removes the scratch files of one change whatever happens.
struct Scratches {
    ~Scratches()
    {
        for (const QString& name : names)
            if (!name.isEmpty()) {
                QFile::remove(name);
                QFile::remove(name + QStringLiteral(".lock"));
            }
    }
    QStringList names;
};

enum class Read { missing, read, failed };

Read ReadBytes(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    if (!QFileInfo::exists(path)) return Read::missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Read::failed;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? Read::read : Read::failed;
}

bool WriteScratch(const QString& name, const QByteArray& bytes)
{
    CFile file;
    try {
        if (!file.Open(QFile::encodeName(name).constData(), CFile::modeWrite)) return false;
        file.Write(bytes.constData(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// Every value in one comparable form: the bytes of binary values, the text of the others.
QMap<QString, QByteArray> Contents(QSettings& store)
{
    QMap<QString, QByteArray> contents;
    for (const QString& key : store.allKeys()) {
        const QVariant value = store.value(key);
        if (value.typeId() == QMetaType::QByteArray)
            contents[key] = "b" + value.toByteArray();
        else if (value.typeId() == QMetaType::QStringList)
            contents[key] = "l" + value.toStringList().join(QChar(0x1F)).toUtf8();
        else
            contents[key] = "t" + value.toString().toUtf8();
    }
    return contents;
}

}  // namespace

CProfileStore::CProfileStore(QString path) : m_path(std::move(path))
{
    QByteArray bytes;
    Scratches scratch;
    QString copy;
    // A fresh name, so that what QSettings remembers of the file cannot stand in for it.
    if (ReadBytes(m_path, bytes) == Read::read) {
        copy = NewScratch();
        scratch.names << copy;
        if (!copy.isEmpty() && !WriteScratch(copy, bytes)) copy.clear();
    }
    // Without a copy the values come from the file itself (or from nothing).
    m_values = std::make_unique<QSettings>(copy.isEmpty() ? m_path : copy, QSettings::IniFormat);
    m_values->allKeys();
}

CProfileStore::~CProfileStore() = default;

bool CProfileStore::Change(const std::function<void(QSettings&)>& change)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    QByteArray bytes;
    if (ReadBytes(m_path, bytes) == Read::failed) return false;

    Scratches scratch;
    const QString first = NewScratch();
    scratch.names << first;
    if (first.isEmpty() || !WriteScratch(first, bytes)) return false;
    QMap<QString, QByteArray> expected;
    {
        QSettings store(first, QSettings::IniFormat);
        change(store);
        store.sync();
        if (store.status() != QSettings::NoError) return false;
        expected = Contents(store);
    }
    const QString second = NewScratch();
    scratch.names << second;
    if (second.isEmpty() || rename(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()) != 0)
        return false;
    auto written = std::make_unique<QSettings>(second, QSettings::IniFormat);
    if (Contents(*written) != expected) return false;
    if (ReadBytes(second, bytes) != Read::read) return false;
    if (!WriteWholeFile(QFile::encodeName(m_path).constData(), bytes.constData(), static_cast<size_t>(bytes.size())))
        return false;
    m_values = std::move(written);
    return true;
}

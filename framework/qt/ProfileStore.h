#pragma once
// The profile's INI file, changed whole or not at all.
//
// QSettings reads and writes the INI form that stored profiles have, but it
// never touches the profile file itself: its own save cuts a file short on a
// full disk and still reports success, and it remembers what it read under a
// name and reads that back instead of the disk. So each read or change works
// on one copy in a scratch folder of its own beside the profile (a fresh name
// on the profile's file system, where QSettings's own lock and save files go
// too, all removed with the folder):
//
//   profile bytes -> copy -> QSettings on the copy: the change, saved
//                 -> the copy's bytes replace the profile (CAtomicFile)
//
// A change that fails anywhere leaves the profile file and the values read from
// it as they were, and says why.
#include <QString>

#include <functional>
#include <memory>

class QSettings;

class CProfileStore {
public:
    // Reads the file at path; a missing or unreadable file gives no values.
    explicit CProfileStore(QString path);
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    const QString& Path() const { return m_path; }
    // The values as the file held them after the last read or change. Only for
    // reading: a value set here would be lost.
    QSettings& Values() const { return *m_values; }

    // Applies change to the file's present contents and writes the result whole.
    // False when the file cannot be read or the result cannot be written.
    bool Change(const std::function<void(QSettings&)>& change);
    // Why the last change failed: the system's error number.
    int LastError() const { return m_lastError; }

private:
    int Changed(const std::function<void(QSettings&)>& change);

    QString m_path;
    int m_lastError = 0;
    std::unique_ptr<QSettings> m_values;
};

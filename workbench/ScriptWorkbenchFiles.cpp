#include "workbench/ScriptWorkbenchFiles.h"

#include <QFile>
#include <QSaveFile>

#include "framework/qt/QtText.h"

std::vector<FileDialogFilter> ScriptFileFilters(const char* filter)
{
    std::vector<FileDialogFilter> filters;
    const CString text(filter);
    int at = 0;
    while (at < text.GetLength()) {
        const int bar = text.Find('|', at);
        if (bar <= at) break;  // the closing "|" or a text without pairs
        const int next = text.Find('|', bar + 1);
        if (next < 0) break;
        filters.push_back({text.Mid(at, bar - at), text.Mid(bar + 1, next - bar - 1)});
        at = next + 1;
    }
    return filters;
}

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash);
}

bool ReadWholeFile(const CString& path, CString& bytes)
{
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    bytes = CString(all.constData(), static_cast<int>(all.size()));
    return true;
}

bool WriteWholeFile(const CString& path, const char* bytes, int length)
{
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (length > 0 && file.write(bytes, length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

CString CannotWriteText(const CString& path) { return "Unable to write the file " + path; }

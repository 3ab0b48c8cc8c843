/*
 * Splits file dialog filter texts, finds a path's folder, and reads script files under a size
 * limit. Sources and images share one reading routine and differ only in the reader function
 * passed to it.
 */
#include "workbench/ScriptWorkbenchFiles.h"

#include <string>

#include "framework/CFile.h"

std::vector<FileDialogFilter> ScriptFileFilters(const char* filter)
{
    std::vector<FileDialogFilter> filters;
    const CString text(filter);
    int at = 0;
    while (at < text.GetLength()) {
        const int bar = text.Find('|', at);
        // In "Text|*.KO||" the first pair ends at index 9; the search from 10 finds the bar at 10
        // itself, which ends the list.
        if (bar <= at) break;  // the closing "|" or a text without pairs
        const int next = text.Find('|', bar + 1);
        if (next < 0) break;
        filters.push_back({text.Mid(at, bar - at), text.Mid(bar + 1, next - bar - 1)});
        at = next + 1;
    }
    return filters;
}

// The slash itself is left out: "/a/b.KO" gives "/a", while "b.KO" and "/b.KO" both give empty
// text.
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash);
}

namespace {

using WholeFileReader = WholeFileRead (*)(const char* path, uint64_t maxBytes, std::string& bytes);

// On false, refusal holds a text only for a file that is too large; an unreadable one leaves it
// empty, so callers test it before showing it.
bool ReadScriptFile(WholeFileReader read, const CString& path, CString& bytes, CString& refusal)
{
    refusal.Empty();
    std::string all;
    switch (read(path, kMaxScriptFileBytes, all)) {
    case WholeFileRead::read: bytes = CString(all.data(), static_cast<int>(all.size())); return true;
    case WholeFileRead::tooLarge: refusal = path + " is too large for a script file (more than 16 MB)."; return false;
    case WholeFileRead::unreadable: return false;
    }
    return false;
}

}  // namespace

bool ReadScriptSource(const CString& path, CString& text, CString& refusal)
{
    return ReadScriptFile(ReadWholeTextFile, path, text, refusal);
}

bool ReadScriptImage(const CString& path, CString& bytes, CString& refusal)
{
    return ReadScriptFile(ReadWholeFile, path, bytes, refusal);
}

CString CannotWriteText(const CString& path) { return "Unable to write the file " + path; }

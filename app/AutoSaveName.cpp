/*
 * Picks numbered names for auto-saved images and claims them on disk. ReserveAutoSaveName asks
 * HighestAutoSaveNumber where to start, then creates an empty file. ReleaseAutoSaveName is the
 * counterpart for a reservation whose save did not happen.
 */
#include "app/AutoSaveName.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "framework/gui/QtText.h"

namespace {

constexpr int kTitleLength = 10;  // "Image_" and four characters

}  // namespace

int HighestAutoSaveNumber(const CString& folder)
{
    int highest = 0;
    // Without regard to case, as the device's home system compares names.
    for (const QFileInfo& file : QDir(ToQPath(folder)).entryInfoList({QStringLiteral("Image_????.*")}, QDir::Files)) {
        const QString title = file.completeBaseName();
        // "Image_0012.bmp" counts as 12 and "Image_abcd.bmp" as 0; "Image_0012.old.bmp" has a
        // longer title and is skipped.
        if (title.size() == kTitleLength)
            highest = std::max(highest, std::atoi(title.right(4).toLocal8Bit().constData()));
    }
    return highest;
}

AutoSaveReservation ReserveAutoSaveName(const CString& folder, const CString& extension, CString& path)
{
    path.Empty();
    CString base = folder;
    if (!base.IsEmpty() && base.Right(1) != "/") base += '/';
    // Gaps are not filled: with 3 and 7 present the search starts at 8.
    for (int number = HighestAutoSaveNumber(folder) + 1; number <= kLastAutoSaveNumber; ++number) {
        CString candidate;
        candidate.Format("%sImage_%04d.%s", static_cast<const char*>(base), number,
                         static_cast<const char*>(extension));
        // O_EXCL makes the test and the claim one step, so two programs cannot both reserve the
        // same name.
        const int fd = open(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            path = candidate;
            return AutoSaveReservation::Reserved;
        }
        // Taken since the folder was read: the next number.
        if (errno != EEXIST) return AutoSaveReservation::Failed;
    }
    return AutoSaveReservation::NumbersUsedUp;
}

void ReleaseAutoSaveName(const CString& path)
{
    struct stat info {};
    // The size test keeps a finished save even when this is called after it.
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(path);
}

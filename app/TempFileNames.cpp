#include "app/TempFileNames.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// The private folder, removed at exit when nothing was saved into it.
struct PrivateFolder {
    CString path;
    ~PrivateFolder()
    {
        if (!path.IsEmpty()) rmdir(path);
    }
};

PrivateFolder& Folder()
{
    static PrivateFolder folder;
    return folder;
}

}  // namespace

CString PrivateTempFolder()
{
    PrivateFolder& folder = Folder();
    if (folder.path.IsEmpty()) {
        QByteArray pattern = (QDir::tempPath() + QStringLiteral("/orvane-XXXXXX")).toLocal8Bit();
        if (mkdtemp(pattern.data())) {
            chmod(pattern.constData(), 0700);
            folder.path = CString(pattern.constData());
        }
    }
    return folder.path;
}

void MakeTempFileName(CString& name, CString extension)
{
    name.Empty();
    const CString folder = PrivateTempFolder();
    if (folder.IsEmpty()) return;
    // The system's form: "tmp", up to four hex digits, ".tmp"; the file is made to
    // claim the name, then removed again.
    static unsigned next = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        unsigned unique = next++ & 0xFFFF;
        if (unique == 0) unique = next++ & 0xFFFF;
        CString candidate;
        candidate.Format("%s/tmp%X.tmp", static_cast<const char*>(folder), unique);
        const int fd = open(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return;
        }
        close(fd);
        unlink(candidate);
        name = candidate.Left(candidate.GetLength() - 3) + extension;
        return;
    }
}

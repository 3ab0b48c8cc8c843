#include "framework/Exceptions.h"

#include <cstring>
#include <string>

namespace {

std::string FileMessage(CFileException::Cause cause, int osError, const CString& fileName)
{
    static const char* const kCauses[] = {"no error",  "file error", "file not found", "access denied",
                                          "disk full", "bad seek",   "end of file"};
    std::string text = kCauses[cause];
    if (!fileName.IsEmpty()) text += std::string(": ") + static_cast<const char*>(fileName);
    if (osError) text += std::string(" (") + std::strerror(osError) + ")";
    return text;
}

const char* ArchiveMessage(CArchiveException::Cause cause)
{
    switch (cause) {
    case CArchiveException::endOfFile: return "archive ended inside a value";
    case CArchiveException::badFormat: return "archive holds a value of unknown form";
    case CArchiveException::readOnly: return "store into a loading archive";
    case CArchiveException::writeOnly: return "load from a storing archive";
    case CArchiveException::closed: return "archive used after closing";
    }
    return "archive error";
}

}  // namespace

CFileException::CFileException(Cause cause, int osError, const CString& fileName)
    : CFrameworkException(FileMessage(cause, osError, fileName)), m_cause(cause), m_lOsError(osError),
      m_strFileName(fileName)
{}

CArchiveException::CArchiveException(Cause cause) : CFrameworkException(ArchiveMessage(cause)), m_cause(cause) {}

#pragma once
// The description file of a firmware file: plain text beside it, same title,
// extension DOC. A line that begins with a key (in any letter case) gives the
// key's value, the rest of the line trimmed; the first such line counts. Lines
// are read in pieces of at most 99 characters, so a longer line goes on as if
// it were the next one.
//
//   CFlashDocFile doc;
//   if (doc.Open(path, CFile::modeRead | CFile::typeText)) doc.FindKey(revision, "SW REV:");

#include "framework/CStdioFile.h"
#include "framework/CString.h"

class CFlashDocFile : public CStdioFile {
public:
    static constexpr const char* kDescriptionKey = "GENERAL DESCRIPTION:";
    static constexpr const char* kProductKey = "PRODUCT NAME:";
    static constexpr const char* kRevisionKey = "SW REV:";
    static constexpr const char* kDateKey = "DATE:";

    // value receives the key's value, or stays empty when no line starts with it.
    // The key is given in upper case.
    void FindKey(CString& value, const CString& key);
};

#pragma once
// The framework's failures that leave an operation by throwing: file and archive
// errors, and the user exception that says "already reported to the user, stop".
// Everything else reports failure through its return value.

#include "framework/CString.h"

#include <stdexcept>

class CFrameworkException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CFileException : public CFrameworkException {
public:
    enum Cause { none, generic, fileNotFound, accessDenied, diskFull, badSeek, endOfFile };

    CFileException() : CFileException(none, 0, CString()) {}
    CFileException(Cause cause, int osError, const CString& fileName);

    Cause m_cause;
    int m_lOsError;  // errno, 0 when none
    CString m_strFileName;
};

class CArchiveException : public CFrameworkException {
public:
    enum Cause {
        endOfFile,  // the archive ended inside a value
        badFormat,  // bytes that no value of the asked type can start with
        readOnly,   // a store into an archive that loads
        writeOnly,  // a load from an archive that stores
        closed,     // a store or load after Close or Abort
    };

    explicit CArchiveException(Cause cause);

    Cause m_cause;
};

// Thrown after the user has been told what went wrong; catchers stop quietly.
class CUserException : public CFrameworkException {
public:
    CUserException() : CFrameworkException("operation stopped; the user has been told") {}
};

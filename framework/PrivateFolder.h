#pragma once
// A folder of the user's own: every folder on the way to path that is missing
// is made readable by the user alone (0700, whatever the umask), as the
// desktop's rules for the user's configuration and data folders ask. Folders
// already there keep their permissions. The settings, the class store and
// what they name (programs the workbench starts) live in such folders.
#include "framework/CString.h"

// 0 when path is a folder afterwards, else the system's error number.
int MakePrivateFolder(const CString& path);

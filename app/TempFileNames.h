#pragma once
// Names for files the program makes before the user has named them.
#include "framework/CString.h"

// name = a fresh "tmp<hex>.<extension>" in the process's private temporary
// folder (mode 0700, made on first use). No file of that name is left behind.
void MakeTempFileName(CString& name, CString extension);
// That folder, with no trailing '/'; made on the first call.
CString PrivateTempFolder();

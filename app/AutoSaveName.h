#pragma once
// The names of auto-saved images: "Image_" + four digits + "." + extension in
// the auto-save folder, numbered on from the highest number already there.
#include "framework/CString.h"

inline constexpr int kLastAutoSaveNumber = 9999;

// The highest number of the folder's "Image_????.*" files: the last four
// characters of a title (the name without its extension) of exactly ten
// characters, read as atoi reads them; 0 when there is none.
int HighestAutoSaveNumber(const CString& folder);

enum class AutoSaveReservation { Reserved, NumbersUsedUp, Failed };

// path = the next free name after the highest number, claimed by an empty file
// made there (so that no other save takes it; a save then replaces it whole).
// NumbersUsedUp once 9999 is in use; Failed when the folder cannot be written.
AutoSaveReservation ReserveAutoSaveName(const CString& folder, const CString& extension, CString& path);
// Removes a reserved file that no save filled.
void ReleaseAutoSaveName(const CString& path);

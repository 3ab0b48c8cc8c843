/*
 * Finds a key's value by scanning the description file from its start.
 */
#include "device/flashing/FlashDocFile.h"

void CFlashDocFile::FindKey(CString& value, const CString& key)
{
    value.Empty();
    // Rewinding lets one open file serve several keys in any order.
    SeekToBegin();
    char piece[100];
    while (ReadString(piece, sizeof piece)) {
        const CString line(piece);
        CString start = line.Left(key.GetLength());
        if (start.MakeUpper() == key) {
            value = line.Mid(key.GetLength());
            value.TrimLeft();
            value.TrimRight();
            return;
        }
    }
}

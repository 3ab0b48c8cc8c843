/*
 * Cuts a "|"-separated list into two parallel arrays, names and three-digit positions, which both
 * lookups search from the front, so the first of two equal names wins.
 */
#include "device/settings/TerminalList.h"

namespace {

CString TerminalNumber(int position)
{
    CString number;
    number.Format("%03d", position);
    return number;
}

}  // namespace

void ParseTerminalGroups(const CString& groupList, CStringArray& names, CStringArray& numbers)
{
    names.RemoveAll();
    numbers.RemoveAll();
    CString name;
    for (int i = 0; i < groupList.GetLength(); ++i) {
        if (groupList[i] != '|') {
            name += groupList[i];
            continue;
        }
        names.Add(name);
        // The size before the Add is the new entry's position: "A|B|C" gives "000", "001" and
        // "002".
        numbers.Add(TerminalNumber(numbers.GetSize()));
        name.Empty();
    }
    // The last name has no "|" behind it; an empty list so yields one empty name, "000".
    names.Add(name);
    numbers.Add(TerminalNumber(numbers.GetSize()));
}

CString TerminalNameFromNumber(const CStringArray& names, const CStringArray& numbers, CString id)
{
    // "7" becomes "007"; longer ids stay as they are.
    while (id.GetLength() < 3)
        id.Insert(0, '0');
    for (int i = 0; i < numbers.GetSize() && i < names.GetSize(); ++i)
        if (numbers[i].CompareNoCase(id) == 0) return names[i];
    return CString();
}

CString TerminalNumberFromName(const CStringArray& names, const CStringArray& numbers, const CString& name)
{
    for (int i = 0; i < names.GetSize() && i < numbers.GetSize(); ++i)
        if (names[i].CompareNoCase(name) == 0) return numbers[i];
    return CString();
}

// The symbology and terminal lists of the settings model, and the clone command.
#include "device/data/DataFileReader.h"
#include "device/object/Device.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/ReplyItems.h"
#include "device/settings/SymbologyTable.h"
#include "device/settings/TerminalList.h"

// The fourth to sixth characters of a tag decide, so "ABCENA" is taken for its "ENA". "EANEMU" is
// matched whole because its "EMU" is none of the three endings. Matches are added to what tags
// already holds, in the order of the settings list.
void CDevice::CollectSymbologyTags(CStringArray* tags)
{
    for (size_t i = 0; i < m_Settings.size(); ++i) {
        const CString& tag = Setting(i)->m_Tag;
        const CString kind = tag.Mid(3, 3);
        if (kind.CompareNoCase("ENA") == 0 || kind.CompareNoCase("EN0") == 0 || kind.CompareNoCase("EN1") == 0 ||
            tag.CompareNoCase("EANEMU") == 0)
            tags->Add(tag);
    }
}

// Names and codes are parallel lists, so each name must be added together with its code.
// ReadSettings calls this before ReadPrefixSuffix and ReadDataFormat, which turn the codes of
// their blocks into names through these lists.
void CDevice::BuildSymbologyList()
{
    CStringArray tags;
    CollectSymbologyTags(&tags);
    m_bCIDNEW = 0;
    for (size_t i = 0; i < m_Settings.size(); ++i)
        if (Setting(i)->m_Tag.CompareNoCase("CIDNEW") == 0) m_bCIDNEW = 1;

    // A new building replaces the list rather than adding to the old one.
    m_SymbologyNames.RemoveAll();
    m_SymbologyCodes.RemoveAll();
    m_SymbologyNames.Add("All Symbologies");
    m_SymbologyCodes.Add("99");
    m_SymbologyNames.Add("No Read");
    m_SymbologyCodes.Add("9C");
    AppendSymbologies(tags, m_bCIDNEW != 0, m_SymbologyNames, m_SymbologyCodes);
}

// The first match wins, ignoring case: "9c" gives "No Read". An unknown code gives an empty text.
CString CDevice::SymbologyNameFromCode(CString code)
{
    for (int i = 0; i < m_SymbologyCodes.GetSize() && i < m_SymbologyNames.GetSize(); ++i)
        if (m_SymbologyCodes[i].CompareNoCase(code) == 0) return m_SymbologyNames[i];
    return CString();
}

CString CDevice::SymbologyCodeFromName(CString name)
{
    for (int i = 0; i < m_SymbologyNames.GetSize() && i < m_SymbologyCodes.GetSize(); ++i)
        if (m_SymbologyNames[i].CompareNoCase(name) == 0) return m_SymbologyCodes[i];
    return CString();
}

// Builds one command that restores the defaults and then sets whatever differs from them. If only
// a setting ABCDEF with value 1 differs, the result is "DEFALT;ABCDEF1."; with no difference it is
// "DEFALT.".
CString CDevice::BuildCloneCommand()
{
    constexpr DWORD kQueryMs = 1000;
    // Also fails while the object is busy, so an empty result does not prove that the device is
    // gone.
    if (!VerifyDevicePresent()) return CString();
    CString defaults, current;
    if (!SendMenuCommand("^.", defaults, kQueryMs) || !SendMenuCommand("?.", current, kQueryMs)) return CString();

    // Both replies list the same settings in the same order.
    CString changed;
    CReplyItems defaultItems(defaults), currentItems(current);
    while (!defaultItems.AtEnd()) {
        // Items are paired by position and not by tag, so both walkers must advance on every pass,
        // even for an item that is then skipped.
        const CReplyItem byDefault = defaultItems.Next();
        const CReplyItem now = currentItems.Next();
        // A current reply that runs out first adds nothing for the settings it lacks.
        if (!now.text.IsEmpty() && now.text != byDefault.text && now.text.Left(3) != "REV")
            changed += ";" + now.tag + now.value;
    }
    return "DEFALT" + changed + ".";
}

// Only the first TERMID row counts. Without a table or such a row the terminal lists stay as they
// were.
void CDevice::ReadTerminalGroups(CDataFileReader* settingsTable)
{
    if (!settingsTable) return;
    for (int row = 0; row < settingsTable->GetRowCount(); ++row) {
        CString command;
        if (!settingsTable->GetField(row, "Command", command) || command.CompareNoCase("TERMID") != 0) continue;
        CString groupList;
        settingsTable->GetField(row, "Group List", groupList);
        ParseTerminalGroups(groupList, m_TerminalNames, m_TerminalNumbers);
        return;
    }
}

CString CDevice::TerminalNameFromId(CString id)
{
    return TerminalNameFromNumber(m_TerminalNames, m_TerminalNumbers, id);
}

CString CDevice::TerminalIdFromName(CString name)
{
    return TerminalNumberFromName(m_TerminalNames, m_TerminalNumbers, name);
}

/*
 * Stores and loads one setting as a fixed sequence of archive fields. Both directions of
 * SerializeTables must keep the same order and the same 32-bit numbers, or later fields are read
 * from the wrong place.
 */
#include "device/settings/DeviceSetting.h"

#include <cstdint>
#include <tuple>
#include <utility>

#include "device/settings/ArchiveFields.h"
#include "framework/CArchive.h"

ORV_IMPLEMENT_SERIAL_CLASS(CDeviceSetting, CObject, 0)

CDeviceSetting::CDeviceSetting() { m_CurrentValues.SetSize(kTables); }

CDeviceSetting::~CDeviceSetting() = default;

void CDeviceSetting::SerializeTables(CArchive& archive, int tableCount)
{
    if (archive.IsStoring()) {
        archive << m_Tag << m_DefaultValue << static_cast<int32_t>(m_nMinimum) << static_cast<int32_t>(m_nMaximum)
                << static_cast<int32_t>(m_nSpare);
        // A table the setting holds no value for is stored empty.
        for (int t = 0; t < tableCount; ++t)
            archive << (t < m_CurrentValues.GetSize() ? m_CurrentValues[t] : CString());
        // The count goes first because ReadCountedStrings needs it before the values.
        archive << static_cast<int32_t>(m_AllowedValues.GetSize());
        for (const CString& value : m_AllowedValues)
            archive << value;
        return;
    }

    auto head = archive_fields::ReadFields<CString, CString, int32_t, int32_t, int32_t>(archive);
    // No count is stored for the current values, so loading needs the same tableCount as storing
    // did.
    CStringArray current = archive_fields::ReadStrings(archive, tableCount);
    CStringArray allowed = archive_fields::ReadCountedStrings(archive);
    // The members change only from here on, after the last read that can throw.
    std::tie(m_Tag, m_DefaultValue, m_nMinimum, m_nMaximum, m_nSpare) = std::move(head);
    m_CurrentValues = std::move(current);
    m_AllowedValues = std::move(allowed);
}

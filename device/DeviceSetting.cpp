#include "device/DeviceSetting.h"

#include <cstdint>

#include "framework/CArchive.h"

ORV_IMPLEMENT_SERIAL_CLASS(CDeviceSetting, CObject, 0)

CDeviceSetting::CDeviceSetting() { m_CurrentValues.SetSize(kTables); }

CDeviceSetting::~CDeviceSetting() = default;

void CDeviceSetting::Serialize(CArchive& archive, int tableCount) {
    if (archive.IsStoring()) {
        archive << m_Tag << m_DefaultValue << static_cast<int32_t>(m_nMinimum) << static_cast<int32_t>(m_nMaximum)
                << static_cast<int32_t>(m_nSpare);
        // A table the setting holds no value for is stored empty.
        for (int t = 0; t < tableCount; ++t)
            archive << (t < m_CurrentValues.GetSize() ? m_CurrentValues[t] : CString());
        archive << static_cast<int32_t>(m_AllowedValues.GetSize());
        for (const CString& value : m_AllowedValues) archive << value;
        return;
    }

    // Read aside first. Values are added one by one as they are read, so a count
    // that the file cannot back ends at its end instead of in a huge allocation.
    CString tag, defaultValue;
    int32_t minimum = 0, maximum = 0, spare = 0;
    archive >> tag >> defaultValue >> minimum >> maximum >> spare;
    CStringArray current;
    for (int t = 0; t < tableCount; ++t) {
        CString value;
        archive >> value;
        current.Add(value);
    }
    int32_t allowedCount = 0;
    archive >> allowedCount;
    if (allowedCount < 0) throw CArchiveException(CArchiveException::badFormat);
    CStringArray allowed;
    for (int32_t i = 0; i < allowedCount; ++i) {
        CString value;
        archive >> value;
        allowed.Add(value);
    }

    m_Tag = tag;
    m_DefaultValue = defaultValue;
    m_nMinimum = minimum;
    m_nMaximum = maximum;
    m_nSpare = spare;
    m_CurrentValues = current;
    m_AllowedValues = allowed;
}

#pragma once
// One menu setting of the device: its six-character tag, its default, the range
// of its values and its current value in each settings table (a base station
// keeps up to nine tables, one value each).
//
// The range takes one of three forms (CDevice::ParseSettingRange): a list gives
// the allowed values and leaves minimum and maximum 0, a range gives minimum and
// maximum and no allowed values, a single value is the one allowed value.
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CStringArray.h"

class CArchive;

class CDeviceSetting : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CDeviceSetting)
public:
    static constexpr int kTables = 9;

    CDeviceSetting();
    ~CDeviceSetting() override;

    // The setting's archive form, as the device object's archive stores it:
    // tag, default, minimum, maximum, the spare number, the current values of
    // tables 0 .. tableCount - 1, then the count and each allowed value. Loading
    // reads the same; the current values become exactly tableCount entries. A
    // file that breaks off throws and leaves the setting as it was. A name of its
    // own: the form needs the device's table count, which CObject::Serialize has not.
    void SerializeTables(CArchive& archive, int tableCount);

    CString m_Tag;
    CString m_DefaultValue;
    int m_nMinimum = 0;
    int m_nMaximum = 1000;
    int m_nSpare = 0;  // archived; nothing else sets or reads it
    CStringArray m_AllowedValues;
    CStringArray m_CurrentValues;  // index = table number
};

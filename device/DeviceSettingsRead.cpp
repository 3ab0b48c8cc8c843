// The settings model's reading: the range texts of the settings, the block-form
// check, and the reading of every table, the ranges and the defaults from the
// device.
#include <cctype>
#include <climits>

#include "device/Device.h"
#include "device/DeviceSetting.h"

namespace {

// Leading white space, an optional sign, then the digits up to the first other
// character; 0 when there are none. Clamped to int.
int DecimalNumber(const CString& text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

CDeviceSetting* CDevice::Setting(size_t index) const {
    return static_cast<CDeviceSetting*>(m_Settings.at(index).get());
}

void CDevice::ParseSettingRange(CString rangeText, CStringArray* allowed, int* minimum, int* maximum) {
    *minimum = 0;
    *maximum = 0;
    if (rangeText.IsEmpty()) return;
    if (rangeText[rangeText.GetLength() - 1] == '|') rangeText = rangeText.Left(rangeText.GetLength() - 1);

    int start = 0;
    bool listed = false;
    for (int bar = rangeText.Find('|'); bar >= 0; bar = rangeText.Find('|', start)) {
        allowed->Add(rangeText.Mid(start, bar - start));
        start = bar + 1;
        listed = true;
    }
    if (listed) allowed->Add(rangeText.Mid(start));

    // From the second character, so that a leading minus sign is no separator.
    const int dash = rangeText.Find('-', 1);
    if (dash >= 0) {
        *minimum = DecimalNumber(rangeText.Left(dash));
        *maximum = DecimalNumber(rangeText.Mid(dash + 1));
    } else if (!listed) {
        allowed->Add(rangeText);
    }
}

void CDevice::CheckBlockFormatSupport() {
    bool format = false, prefix = false, suffix = false;
    for (size_t i = 0; i < m_Settings.size(); ++i) {
        const CString& tag = Setting(i)->m_Tag;
        format = format || tag == "DFMBK3";
        prefix = prefix || tag == "PREBK2";
        suffix = suffix || tag == "SUFBK2";
    }
    m_bPreSufBlocks = format && prefix && suffix ? 1 : 0;
}

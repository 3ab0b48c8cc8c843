#pragma once
// The identity of a device or of a firmware file: base number, revision and
// product identification, with the row of the device data file it matches. The
// data file is the program's product table (one process-wide reader, loaded
// once at start-up): DeviceID, name, base number, the device class that drives
// the product, three yes/no flags and the ProdID pattern.

#include "device/data/DataFileReader.h"
#include "framework/CObject.h"
#include "framework/CString.h"

class CArchive;

// The process-wide reader of the device data file.
CDataFileReader& DeviceDataFile();

class CDeviceName : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CDeviceName)
public:
    static constexpr int kNoRevision = 999;
    // The fixed digits that the maker's base-number scheme puts after the first
    // character of a firmware file's title ("35370012.hex" is base 31205370,
    // revision 12); the data file's base numbers use it.
    static constexpr char kFileBaseInfix[] = "120";

    CDeviceName();
    explicit CDeviceName(const CString& text);
    CDeviceName(const CDeviceName& other);
    // Copies base number, revision and ProdID, then looks the row up again.
    CDeviceName& operator=(const CDeviceName& other);

    // Sets up the process-wide reader with the eight columns and loads it; true
    // only when every line is a row and there is at least one.
    static BOOL LoadDeviceDataFile(const CString& path);

    // Base number and revision from a device's "rev_qz." reply ("REV_QZQZ31205370-012"),
    // a colon form (":A31205370-012") or a firmware file's path; then the row.
    void ParseIdentification(const CString& text);
    // The best matching row: the base number must agree, then the ProdID (an
    // exact match wins). Starts from no row, so a name that matches nothing has
    // none. True when a row was found.
    BOOL FindRow();
    // 2: same length and every position agrees ("?" matches any character);
    // 1: they agree up to the shorter length; 0: they differ.
    static int ProdIDsMatch(const CString& a, const CString& b);
    // The row's DeviceID, looking the row up first when there is none; -1 without.
    int FindDeviceID();
    // The runtime class the row's "Runtime Class" names. A name that is none of
    // the device classes, or whose class is not registered, lets the user choose
    // the product; null when the user cancels.
    const CRuntimeClass* GetDeviceClass();
    // The device chooser over the data file; the chosen row becomes this name's
    // identity. False when cancelled.
    BOOL ChooseDevice();
    BOOL UsesCts() const;
    BOOL IsLinear() const;
    CString GetProdID() const { return m_ProdID; }

    void Serialize(CArchive& archive) override;

    CString m_BaseNumber;
    int m_Revision = kNoRevision;
    int m_Row = -1;
    int m_DeviceID = -1;
    CString m_ProdID;

private:
    BOOL RowFlag(const char* column) const;
};

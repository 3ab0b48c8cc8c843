#pragma once
// The product families: ordered pairs of base numbers (own, other) meaning that a
// device of the first accepts an identity of the second as its own kind. The
// pairs are the maker's part numbers, so they live in a data file beside the
// device data file ("QZCompat.dat") instead of in the code.

#include "device/data/DataFileReader.h"
#include "framework/CString.h"

class CCompatibilityTable {
public:
    static constexpr char kFileName[] = "QZCompat.dat";

    // Reads the pairs; true when every line is a pair and there is at least one.
    BOOL Load(const CString& path);
    int GetPairCount() const { return m_reader.GetRowCount(); }
    // Whether (own, other) is listed, in that order.
    BOOL Contains(const CString& own, const CString& other) const;

private:
    CDataFileReader m_reader;
};

// The process-wide table, loaded at start-up beside the device data file.
CCompatibilityTable& DeviceCompatibilityTable();

// Same base number, or a listed pair of the process-wide table.
BOOL BaseNumbersCompatible(const CString& own, const CString& other);

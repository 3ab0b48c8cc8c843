#pragma once
// An Intel-hex firmware file converted for the device's loader: every record as
// ':' and its bytes decoded from their hexadecimal pairs (count, address high
// and low, type, data, checksum), count + 6 bytes each, in one memory block.
// The whole file is converted and checked before anything is sent, so a
// corrupt file is found before the device is touched.
//
//   CHexImage image(path);
//   if (!image.Load(report)) ...   // "The selected file is corrupt"
//   for (size_t at = 0; at < image.ByteCount(); at += CHexImage::RecordLength(image.Data() + at)) ...

#include <cstddef>
#include <cstdint>

#include "framework/CString.h"
#include "memblock/GlobalMemory.h"
#include "framework/Types.h"

class IOperationReport;

class CHexImage {
public:
    static constexpr BYTE kEndOfFileRecord = 1;
    // The bytes of a converted record besides its data: ':', count, address (2),
    // type and checksum.
    static constexpr unsigned kRecordOverhead = 6;
    // No flash image comes near 8 MiB (the largest command the device link
    // takes); in hex, at some 2.8 characters a byte, that is under 24 MiB of text.
    static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

    explicit CHexImage(CString path);
    virtual ~CHexImage();
    CHexImage(const CHexImage&) = delete;
    CHexImage& operator=(const CHexImage&) = delete;

    // Reads and converts the file; the report's bar (report may be null) counts
    // hundreds of bytes of the file. False when the file cannot be read, is larger than
    // kMaxFileBytes (refused before it is read: IsTooLarge), a record's checksum
    // is wrong, a record runs past the text or the buffer, or no end-of-file
    // record was converted.
    BOOL Load(IOperationReport* report);
    bool IsTooLarge() const { return m_bTooLarge; }

    const BYTE* Data() const { return m_pData; }
    unsigned ByteCount() const { return m_nByteCount; }
    const CString& Path() const { return m_strPath; }

    // The length of the converted record at record (its ':').
    static unsigned RecordLength(const BYTE* record) { return record[1] + kRecordOverhead; }
    static BYTE RecordType(const BYTE* record) { return record[4]; }

private:
    void Release();

    BYTE* m_pData = nullptr;
    CString m_strPath;
    HGLOBAL m_hMemory = nullptr;
    unsigned m_nByteCount = 0;
    bool m_bTooLarge = false;
};

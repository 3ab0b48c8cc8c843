#include "device/flashing/HexImage.h"

#include <algorithm>
#include <climits>
#include <string>

#include "framework/CFile.h"
#include "services/OperationReport.h"

namespace {

// A hexadecimal digit in either case; any other character counts as 0, as the
// loader's own converter has it (the checksum then catches the damage).
BYTE HexDigit(char c)
{
    if (c >= '0' && c <= '9') return BYTE(c - '0');
    if (c >= 'A' && c <= 'F') return BYTE(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return BYTE(c - 'a' + 10);
    return 0;
}

}  // namespace

CHexImage::CHexImage(CString path) : m_strPath(std::move(path)) {}

CHexImage::~CHexImage() { Release(); }

void CHexImage::Release()
{
    if (m_hMemory) {
        GlobalUnlock(m_hMemory);
        GlobalFree(m_hMemory);
    }
    m_hMemory = nullptr;
    m_pData = nullptr;
    m_nByteCount = 0;
}

BOOL CHexImage::Load(IOperationReport* report)
{
    Release();
    m_bTooLarge = false;
    std::string text;
    try {
        const WholeFileRead read = ReadWholeFile(m_strPath, kMaxFileBytes, text);
        m_bTooLarge = read == WholeFileRead::tooLarge;
        if (read != WholeFileRead::read) return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    COperationBar bar(report);
    bar.Restart(static_cast<long long>(text.size() / 100));
    const size_t room = size_t(double(text.size()) * 0.6);
    m_hMemory = GlobalAlloc(room);
    m_pData = static_cast<BYTE*>(GlobalLock(m_hMemory));
    if (!m_pData) {
        Release();
        return FALSE;
    }

    size_t at = 0;
    bool ended = false;
    // The byte of the hexadecimal pair at the text position, or false past its end.
    auto pair = [&](BYTE* out) {
        if (text.size() - at < 2) return false;
        *out = BYTE(HexDigit(text[at]) << 4 | HexDigit(text[at + 1]));
        at += 2;
        return true;
    };
    for (;;) {
        bar.SetPosition(static_cast<long long>(at / 100));
        const auto colon = std::find(text.begin() + std::ptrdiff_t(at), text.end(), ':');
        if (colon == text.end()) break;
        at = size_t(colon - text.begin()) + 1;
        BYTE count = 0;
        // A record that runs past the text or past the buffer: the file is corrupt.
        if (!pair(&count) || room - m_nByteCount < count + kRecordOverhead) {
            Release();
            return FALSE;
        }
        BYTE* record = m_pData + m_nByteCount;
        record[0] = ':';
        record[1] = count;
        BYTE sum = count;
        for (unsigned i = 0; i < count + 4u; ++i) {
            if (!pair(&record[2 + i])) {
                Release();
                return FALSE;
            }
            sum = BYTE(sum + record[2 + i]);
        }
        if (sum != 0) {
            Release();
            return FALSE;
        }
        m_nByteCount += count + kRecordOverhead;
        if (RecordType(record) == kEndOfFileRecord) ended = true;
    }
    // Without an end-of-file record the loader would wait for one for ever.
    if (!ended) {
        Release();
        return FALSE;
    }
    bar.SetPosition(static_cast<long long>(text.size() / 100));
    return TRUE;
}

#include "framework/CArchive.h"

#include "framework/CFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

constexpr size_t kBufferSize = 4096;
// A string is read in pieces of at most this size, so that a corrupt length
// runs into the end of the data instead of into one huge allocation.
constexpr size_t kStringPiece = 65536;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode == load ? load : store)
{
    m_buffer.reserve(kBufferSize);
}

CArchive::~CArchive()
{
    if (!m_file) return;
    try {
        Flush();
    } catch (const CFrameworkException&) {
    }
}

void CArchive::CheckStoring() const
{
    if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly);
    if (!m_file) throw CArchiveException(CArchiveException::closed);
}

void CArchive::CheckLoading() const
{
    if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly);
    if (!m_file) throw CArchiveException(CArchiveException::closed);
}

void CArchive::Flush()
{
    if (!m_file) return;
    if (IsStoring()) {
        if (!m_buffer.empty()) {
            // Emptied first: a failed write must not be written again by the destructor.
            std::vector<BYTE> pending;
            pending.swap(m_buffer);
            m_buffer.reserve(kBufferSize);
            m_file->Write(pending.data(), static_cast<UINT>(pending.size()));
        }
        m_file->Flush();
    } else {
        const size_t unread = m_buffer.size() - m_next;
        m_buffer.clear();
        m_next = 0;
        if (unread) m_file->Seek(-static_cast<int64_t>(unread), CFile::current);
    }
}

void CArchive::Close()
{
    Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    m_buffer.clear();
    m_next = 0;
    m_file = nullptr;
}

void CArchive::FillBuffer()
{
    m_buffer.resize(kBufferSize);
    m_next = 0;
    const UINT n = m_file->Read(m_buffer.data(), kBufferSize);
    m_buffer.resize(n);
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_next == m_buffer.size()) {
            // Large reads go straight to the file.
            if (count - done >= kBufferSize) {
                const UINT n = m_file->Read(out + done, count - done);
                done += n;
                break;
            }
            FillBuffer();
            if (m_buffer.empty()) break;
        }
        const size_t n = std::min<size_t>(count - done, m_buffer.size() - m_next);
        std::memcpy(out + done, m_buffer.data() + m_next, n);
        m_next += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    if (m_buffer.size() + count > kBufferSize) {
        Flush();
        if (count >= kBufferSize) {
            m_file->Write(in, count);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), in, in + count);
}

void CArchive::StoreLittleEndian(uint64_t value, int width)
{
    BYTE bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    Write(bytes, static_cast<UINT>(width));
}

uint64_t CArchive::LoadLittleEndian(int width)
{
    BYTE bytes[8];
    if (Read(bytes, static_cast<UINT>(width)) != static_cast<UINT>(width))
        throw CArchiveException(CArchiveException::endOfFile);
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

CArchive& CArchive::operator<<(BYTE value)
{
    StoreLittleEndian(value, 1);
    return *this;
}
CArchive& CArchive::operator<<(char value)
{
    StoreLittleEndian(static_cast<BYTE>(value), 1);
    return *this;
}
CArchive& CArchive::operator<<(WORD value)
{
    StoreLittleEndian(value, 2);
    return *this;
}
CArchive& CArchive::operator<<(int16_t value)
{
    StoreLittleEndian(static_cast<WORD>(value), 2);
    return *this;
}
CArchive& CArchive::operator<<(DWORD value)
{
    StoreLittleEndian(value, 4);
    return *this;
}
CArchive& CArchive::operator<<(int32_t value)
{
    StoreLittleEndian(static_cast<DWORD>(value), 4);
    return *this;
}
CArchive& CArchive::operator<<(bool value)
{
    StoreLittleEndian(value ? 1 : 0, 4);
    return *this;
}
CArchive& CArchive::operator<<(float value)
{
    StoreLittleEndian(std::bit_cast<uint32_t>(value), 4);
    return *this;
}
CArchive& CArchive::operator<<(double value)
{
    StoreLittleEndian(std::bit_cast<uint64_t>(value), 8);
    return *this;
}

CArchive& CArchive::operator<<(const CString& value)
{
    const auto length = static_cast<DWORD>(value.GetLength());
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
    }
    Write(static_cast<const char*>(value), length);
    return *this;
}

CArchive& CArchive::operator<<(const char* value) { return *this << CString(value); }

CArchive& CArchive::operator>>(BYTE& value)
{
    value = static_cast<BYTE>(LoadLittleEndian(1));
    return *this;
}
CArchive& CArchive::operator>>(char& value)
{
    value = static_cast<char>(LoadLittleEndian(1));
    return *this;
}
CArchive& CArchive::operator>>(WORD& value)
{
    value = static_cast<WORD>(LoadLittleEndian(2));
    return *this;
}
CArchive& CArchive::operator>>(int16_t& value)
{
    value = static_cast<int16_t>(LoadLittleEndian(2));
    return *this;
}
CArchive& CArchive::operator>>(DWORD& value)
{
    value = static_cast<DWORD>(LoadLittleEndian(4));
    return *this;
}
CArchive& CArchive::operator>>(int32_t& value)
{
    value = static_cast<int32_t>(LoadLittleEndian(4));
    return *this;
}
CArchive& CArchive::operator>>(bool& value)
{
    value = LoadLittleEndian(4) != 0;
    return *this;
}
CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(static_cast<uint32_t>(LoadLittleEndian(4)));
    return *this;
}
CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(LoadLittleEndian(8));
    return *this;
}

CArchive& CArchive::operator>>(CString& value)
{
    BYTE shortLength;
    *this >> shortLength;
    DWORD length = shortLength;
    if (shortLength == 0xFF) {
        WORD wordLength;
        *this >> wordLength;
        length = wordLength;
        if (wordLength == 0xFFFF) {
            *this >> length;
        } else if (wordLength == 0xFFFE) {
            // The marker of a 16-bit character string, which this 8-bit system never writes.
            throw CArchiveException(CArchiveException::badFormat);
        }
    }
    if (length > 0x7FFFFFFF) throw CArchiveException(CArchiveException::badFormat);
    std::string text;
    while (text.size() < length) {
        const size_t piece = std::min<size_t>(length - text.size(), kStringPiece);
        const size_t at = text.size();
        text.resize(at + piece);
        if (Read(text.data() + at, static_cast<UINT>(piece)) != piece)
            throw CArchiveException(CArchiveException::endOfFile);
    }
    value = CString(text.data(), static_cast<int>(text.size()));
    return *this;
}

/*
 * Builds dialog templates in memory, in the byte layout of a DLGTEMPLATE, and moves them to and
 * from an archive. Texts are held as ready template bytes, so counting, writing and storing all
 * use the same arrays. AddItem fills a CDlgItemTempl, appends it and counts it in the header;
 * CreateTemplate adds up the aligned sizes, allocates one zeroed block and writes the header part
 * and then the items. The object keeps that block, and another can be made only after FreeTemplate
 * or Reset. Loading replaces the whole content.
 */
#include "C_MFX/DlgTempl.h"

#include "framework/CArchive.h"

#include <algorithm>
#include <cstring>
#include <new>

ORV_IMPLEMENT_SERIAL_CLASS(CDlgTempl, CObject, 1)
ORV_IMPLEMENT_SERIAL_CLASS(CDlgTempl::CDlgItemTempl, CObject, 1)

namespace {

// Rounds up to a multiple of 4: 25 becomes 28, and 28 stays 28.
constexpr UINT Align4(UINT size) { return (size + 3) & ~3u; }

// A UTF-16 text with its terminator, as template bytes.
std::vector<BYTE> TextArray(const std::u16string& text)
{
    // The extra zeroed unit is the terminator: "OK" gives 6 bytes, an empty text 2.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

std::vector<BYTE> TextArray(const char16_t* text) { return TextArray(text ? std::u16string(text) : std::u16string()); }

// A stored text must end in its terminator, or a template built from it would
// run into whatever follows.
bool IsText(const std::vector<BYTE>& bytes)
{
    return bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[bytes.size() - 2] == 0 && bytes.back() == 0;
}

// An array stored as a DWORD size and its bytes. Read in slices, so that a
// corrupt size costs no more memory than the archive really holds.
std::vector<BYTE> LoadArray(CArchive& archive)
{
    DWORD size = 0;
    archive >> size;
    std::vector<BYTE> bytes;
    constexpr DWORD kSlice = 64 * 1024;
    // A size of 150000 is read as 65536, 65536 and 18928 bytes. A short read throws, and what was
    // read so far goes with the local vector.
    while (bytes.size() < size) {
        const size_t have = bytes.size();
        const DWORD want = std::min<DWORD>(kSlice, size - static_cast<DWORD>(have));
        bytes.resize(have + want);
        if (archive.Read(bytes.data() + have, want) != want) throw CArchiveException(CArchiveException::endOfFile);
    }
    return bytes;
}

void StoreArray(CArchive& archive, const std::vector<BYTE>& bytes)
{
    archive << static_cast<DWORD>(bytes.size());
    if (!bytes.empty()) archive.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

template <typename Header>
void LoadHeader(CArchive& archive, Header& header)
{
    if (archive.Read(&header, sizeof header) != sizeof header) throw CArchiveException(CArchiveException::endOfFile);
}

// The object list of the items in the framework archives' object form: a count,
// then each item behind a class tag. The first item names the class (0xFFFF, the
// schema, the name's length and the name); later ones refer back to it by its
// index in the archive's map (0x8000 | 1).
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kFirstClassIndex = 1;

void StoreCount(CArchive& archive, size_t count)
{
    // 0xFFFF announces a wide count, so 65534 takes one WORD, while 65535 and above take the
    // marker and a DWORD. LoadCount mirrors this.
    if (count < 0xFFFF) {
        archive << static_cast<WORD>(count);
    } else {
        archive << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    }
}

DWORD LoadCount(CArchive& archive)
{
    WORD count = 0;
    archive >> count;
    if (count != 0xFFFF) return count;
    DWORD wide = 0;
    archive >> wide;
    return wide;
}

void StoreItemClass(CArchive& archive, bool first)
{
    const CRuntimeClass* rc = ORV_RUNTIME_CLASS(CDlgTempl::CDlgItemTempl);
    if (!first) {
        archive << static_cast<WORD>(kClassTag | kFirstClassIndex);
        return;
    }
    const WORD length = static_cast<WORD>(std::strlen(rc->m_lpszClassName));
    archive << kNewClassTag << static_cast<WORD>(rc->m_wSchema) << length;
    archive.Write(rc->m_lpszClassName, length);
}

void LoadItemClass(CArchive& archive, bool first)
{
    const CRuntimeClass* rc = ORV_RUNTIME_CLASS(CDlgTempl::CDlgItemTempl);
    WORD tag = 0;
    archive >> tag;
    // The first item must carry the full class description, as there is nothing to refer back to
    // yet. Later items may use the short tag or repeat the description, whose schema and name must
    // then match this class.
    if (!first && tag == (kClassTag | kFirstClassIndex)) return;
    WORD schema = 0, length = 0;
    if (tag != kNewClassTag) throw CArchiveException(CArchiveException::badFormat);
    archive >> schema >> length;
    std::string name(length, '\0');
    if (archive.Read(name.data(), length) != length) throw CArchiveException(CArchiveException::endOfFile);
    if (schema != rc->m_wSchema || name != rc->m_lpszClassName) throw CArchiveException(CArchiveException::badFormat);
}

}  // namespace

// ---- CDlgTempl::CDlgItemTempl ----

CDlgTempl::CDlgItemTempl::CDlgItemTempl() = default;

void CDlgTempl::CDlgItemTempl::Clear()
{
    m_itemHeader = {};
    m_class.clear();
    m_title.clear();
    m_creationData.clear();
}

BOOL CDlgTempl::CDlgItemTempl::Set(short x, short y, short cx, short cy, WORD id, DWORD style, WORD classAtom,
                                   LPCSTR title, WORD cbCreationData, const void* creationData, DWORD exStyle)
{
    m_itemHeader = {style, exStyle, x, y, cx, cy, id};
    // The steps stop at the first failure, and Clear then leaves no half-filled item behind. With
    // a creation data size of 0 the pointer is not looked at.
    if (SetClass(classAtom) && SetTitle(title) &&
        (cbCreationData == 0 || SetCreationData(cbCreationData, creationData)))
        return TRUE;
    Clear();
    return FALSE;
}

BOOL CDlgTempl::CDlgItemTempl::Set(short x, short y, short cx, short cy, WORD id, DWORD style, LPCSTR className,
                                   LPCSTR title, WORD cbCreationData, const void* creationData, DWORD exStyle)
{
    m_itemHeader = {style, exStyle, x, y, cx, cy, id};
    if (SetClass(className) && SetTitle(title) &&
        (cbCreationData == 0 || SetCreationData(cbCreationData, creationData)))
        return TRUE;
    Clear();
    return FALSE;
}

BOOL CDlgTempl::CDlgItemTempl::SetClass(WORD atom)
{
    m_class.clear();
    if (atom < kButtonAtom || atom > kComboBoxAtom) return FALSE;
    // 0xFFFF in place of a first character marks an atom. This form is exactly 4 bytes with no
    // terminator, and Serialize recognises it by that.
    const WORD words[2] = {0xFFFF, atom};
    m_class.resize(sizeof words);
    std::memcpy(m_class.data(), words, sizeof words);
    return TRUE;
}

// The converted string is a temporary that lives to the end of this statement, which is enough
// because the overload copies its characters.
BOOL CDlgTempl::CDlgItemTempl::SetClass(LPCSTR name) { return SetClass(Latin1ToUtf16(name).c_str()); }

BOOL CDlgTempl::CDlgItemTempl::SetClass(const char16_t* name)
{
    try {
        m_class = TextArray(name);
    } catch (const std::bad_alloc&) {
        m_class.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgTempl::CDlgItemTempl::SetTitle(LPCSTR title) { return SetTitle(Latin1ToUtf16(title).c_str()); }

BOOL CDlgTempl::CDlgItemTempl::SetTitle(const char16_t* title)
{
    try {
        m_title = TextArray(title);
    } catch (const std::bad_alloc&) {
        m_title.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgTempl::CDlgItemTempl::SetCreationData(WORD size, const void* data)
{
    m_creationData.clear();
    if (size == 0) return TRUE;
    // Null is refused only for a nonzero size; the old data is gone either way.
    if (!data) return FALSE;
    try {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        m_creationData.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

UINT CDlgTempl::CDlgItemTempl::GetSize() const
{
    // The 2 counts the WORD that holds the creation data's length. An atom class (4), the title
    // "OK" (6) and no creation data make 12 bytes after the header, before rounding.
    return Align4(static_cast<UINT>(sizeof m_itemHeader + m_class.size() + m_title.size() + 2 + m_creationData.size()));
}

// The caller provides GetSize() bytes at this address. The parts follow in the order GetSize adds
// them, so a change to one method needs the same change in the other. The rounding bytes at the
// end are not written and rely on the block being zeroed.
void CDlgTempl::CDlgItemTempl::WriteTo(BYTE* at) const
{
    std::memcpy(at, &m_itemHeader, sizeof m_itemHeader);
    at += sizeof m_itemHeader;
    std::memcpy(at, m_class.data(), m_class.size());
    at += m_class.size();
    std::memcpy(at, m_title.data(), m_title.size());
    at += m_title.size();
    const WORD cbCreationData = static_cast<WORD>(m_creationData.size());
    std::memcpy(at, &cbCreationData, sizeof cbCreationData);
    at += sizeof cbCreationData;
    if (!m_creationData.empty()) std::memcpy(at, m_creationData.data(), m_creationData.size());
}

void CDlgTempl::CDlgItemTempl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive.Write(&m_itemHeader, sizeof m_itemHeader);
        StoreArray(archive, m_class);
        StoreArray(archive, m_title);
        StoreArray(archive, m_creationData);
        return;
    }
    Clear();
    LoadHeader(archive, m_itemHeader);
    m_class = LoadArray(archive);
    m_title = LoadArray(archive);
    m_creationData = LoadArray(archive);
    // A class is either the 4-byte atom form or a terminated text. The limit on creation data
    // comes from WriteTo, which stores the length as a WORD: 65536 would be written as 0.
    const bool atomClass = m_class.size() == 4 && m_class[0] == 0xFF && m_class[1] == 0xFF;
    if ((!atomClass && !IsText(m_class)) || !IsText(m_title) || m_creationData.size() > 0xFFFF) {
        Clear();
        throw CArchiveException(CArchiveException::badFormat);
    }
}

// ---- CDlgTempl ----

CDlgTempl::CDlgTempl()
{
    // Each text starts as its bare terminator, since the template needs all three fields even when
    // they are empty.
    SetMenuName(nullptr);
    SetClassName(nullptr);
    SetCaption(nullptr);
}

CDlgTempl::~CDlgTempl() = default;

BOOL CDlgTempl::SetHeader(DWORD style, DWORD exStyle, short x, short y, short cx, short cy)
{
    // The fields are set one by one so that cdit, the item count kept by AddPrepared, survives.
    m_dlgHeader.style = style;
    m_dlgHeader.dwExtendedStyle = exStyle;
    m_dlgHeader.x = x;
    m_dlgHeader.y = y;
    m_dlgHeader.cx = cx;
    m_dlgHeader.cy = cy;
    return TRUE;
}

void CDlgTempl::SetMenuName(const char16_t* text) { m_menu = TextArray(text); }
void CDlgTempl::SetClassName(const char16_t* text) { m_class = TextArray(text); }
void CDlgTempl::SetCaption(const char16_t* text) { m_caption = TextArray(text); }

void CDlgTempl::SetFont(WORD pointSize, const char16_t* faceName)
{
    // Only the values are kept here; the header's style decides whether they enter the template,
    // so SetHeader may come before or after.
    m_wPointSize = pointSize;
    m_faceName = TextArray(faceName);
}

BOOL CDlgTempl::AddPrepared(std::unique_ptr<CDlgItemTempl> item, BOOL made)
{
    if (!made) return FALSE;
    try {
        m_items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // The count rises only once the item is in the list, so a refused item leaves both unchanged.
    ++m_dlgHeader.cdit;
    return TRUE;
}

BOOL CDlgTempl::AddItem(short x, short y, short cx, short cy, WORD id, DWORD style, WORD classAtom, LPCSTR title,
                        WORD cbCreationData, const void* creationData, DWORD exStyle)
{
    auto item = std::make_unique<CDlgItemTempl>();
    // Set runs in its own statement: written as an argument of AddPrepared it could run after item
    // was moved from, since the order of evaluating arguments is unspecified.
    const BOOL made = item->Set(x, y, cx, cy, id, style, classAtom, title, cbCreationData, creationData, exStyle);
    return AddPrepared(std::move(item), made);
}

BOOL CDlgTempl::AddItem(short x, short y, short cx, short cy, WORD id, DWORD style, LPCSTR className, LPCSTR title,
                        WORD cbCreationData, const void* creationData, DWORD exStyle)
{
    auto item = std::make_unique<CDlgItemTempl>();
    const BOOL made = item->Set(x, y, cx, cy, id, style, className, title, cbCreationData, creationData, exStyle);
    return AddPrepared(std::move(item), made);
}

// The font is part of the template exactly when the style asks for it, so the
// size counted here and the bytes written always agree; a font without a face
// name gets an empty one.
UINT CDlgTempl::HeaderPartSize() const
{
    UINT size = static_cast<UINT>(sizeof m_dlgHeader + m_menu.size() + m_class.size() + m_caption.size());
    // The first 2 is the point size, the second the terminator of an absent face name; "Arial"
    // adds 2 + 12 bytes.
    if (HasFont()) size += 2 + static_cast<UINT>(m_faceName.empty() ? 2 : m_faceName.size());
    return Align4(size);
}

UINT CDlgTempl::GetTemplateSize() const
{
    // Each part is already rounded to 4, so every item starts on a DWORD boundary, as the template
    // format requires.
    UINT size = HeaderPartSize();
    for (const auto& item : m_items)
        size += item->GetSize();
    return size;
}

DLGTEMPLATE* CDlgTempl::CreateTemplate()
{
    // An existing block is not replaced, because a caller may still hold its pointer. Null
    // therefore means either that a block exists or that memory ran out.
    if (m_pTemplate) return nullptr;
    const UINT size = GetTemplateSize();
    // The trailing () zeroes the block, which supplies the padding after each part.
    BYTE* block = new (std::nothrow) BYTE[size]();
    if (!block) return nullptr;
    m_pTemplate.reset(block);

    BYTE* at = block;
    auto put = [&at](const void* data, size_t count) {
        std::memcpy(at, data, count);
        at += count;
    };
    put(&m_dlgHeader, sizeof m_dlgHeader);
    put(m_menu.data(), m_menu.size());
    put(m_class.data(), m_class.size());
    put(m_caption.data(), m_caption.size());
    if (HasFont()) {
        put(&m_wPointSize, sizeof m_wPointSize);
        if (!m_faceName.empty()) put(m_faceName.data(), m_faceName.size());
        // else the zero-filled block already holds the empty face name
    }
    // The pointer used by put stops short of the header part's padding, so the items are placed by
    // the rounded size, repeating the sum made in GetTemplateSize.
    UINT offset = HeaderPartSize();
    for (const auto& item : m_items) {
        item->WriteTo(block + offset);
        offset += item->GetSize();
    }
    return reinterpret_cast<DLGTEMPLATE*>(block);
}

void CDlgTempl::FreeTemplate() { m_pTemplate.reset(); }

void CDlgTempl::Reset()
{
    // A pointer returned by CreateTemplate is invalid from here on; this also happens when
    // Serialize loads, since loading begins with Reset.
    FreeTemplate();
    m_items.clear();
    m_dlgHeader = {};
    m_menu.clear();
    m_class.clear();
    m_caption.clear();
    m_wPointSize = 0;
    m_faceName.clear();
}

void CDlgTempl::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        // The header goes first because its style decides, on loading too, whether the font fields
        // follow.
        archive.Write(&m_dlgHeader, sizeof m_dlgHeader);
        StoreArray(archive, m_menu);
        StoreArray(archive, m_class);
        StoreArray(archive, m_caption);
        if (HasFont()) {
            archive << m_wPointSize;
            StoreArray(archive, m_faceName);
        }
        StoreCount(archive, m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i) {
            // The tag is written by hand and the item serialized directly, so loading has to take
            // the same two steps in the same order.
            StoreItemClass(archive, i == 0);
            m_items[i]->Serialize(archive);
        }
        return;
    }
    Reset();
    try {
        LoadHeader(archive, m_dlgHeader);
        m_menu = LoadArray(archive);
        m_class = LoadArray(archive);
        m_caption = LoadArray(archive);
        if (!IsText(m_menu) || !IsText(m_class) || !IsText(m_caption))
            throw CArchiveException(CArchiveException::badFormat);
        if (HasFont()) {
            archive >> m_wPointSize;
            m_faceName = LoadArray(archive);
            // The face name may be missing altogether, as CreateTemplate leaves room for an empty
            // one; the three texts above may not.
            if (!m_faceName.empty() && !IsText(m_faceName)) throw CArchiveException(CArchiveException::badFormat);
        }
        const DWORD count = LoadCount(archive);
        // CreateTemplate copies cdit from the header but writes the items in the list, so a
        // mismatch would give a template announcing the wrong number of items.
        if (count != m_dlgHeader.cdit) throw CArchiveException(CArchiveException::badFormat);
        for (DWORD i = 0; i < count; ++i) {
            LoadItemClass(archive, i == 0);
            auto item = std::make_unique<CDlgItemTempl>();
            item->Serialize(archive);
            m_items.push_back(std::move(item));
        }
    } catch (...) {
        // Nothing half-loaded stays behind: an empty template, as constructed.
        Reset();
        // Reset leaves these arrays without even a terminator, so the constructor's empty texts
        // are put back before the exception goes on to the caller.
        SetMenuName(nullptr);
        SetClassName(nullptr);
        SetCaption(nullptr);
        throw;
    }
}

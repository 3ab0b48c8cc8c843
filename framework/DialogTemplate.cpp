#include "framework/DialogTemplate.h"

#include <cstring>

namespace {

class Reader {
public:
    Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    bool Take(void* out, size_t count)
    {
        if (count > m_size - m_at) return false;
        std::memcpy(out, m_data + m_at, count);
        m_at += count;
        return true;
    }
    bool Word(WORD& value) { return Take(&value, sizeof value); }

    // A zero-terminated UTF-16 text.
    bool Text(std::u16string& text)
    {
        text.clear();
        for (WORD ch = 0;;) {
            if (!Word(ch)) return false;
            if (ch == 0) return true;
            text += static_cast<char16_t>(ch);
        }
    }

    // A text, or 0xFFFF and an ordinal; none when the first word is 0.
    bool TextOrOrdinal(std::u16string& text, WORD& ordinal)
    {
        ordinal = 0;
        text.clear();
        WORD first = 0;
        if (!Word(first)) return false;
        if (first == 0) return true;
        if (first == 0xFFFF) return Word(ordinal);
        text += static_cast<char16_t>(first);
        std::u16string rest;
        if (!Text(rest)) return false;
        text += rest;
        return true;
    }

    bool AlignTo4()
    {
        const size_t aligned = (m_at + 3) & ~size_t{3};
        if (aligned > m_size) return false;
        m_at = aligned;
        return true;
    }

    bool AtEnd() const { return m_at >= m_size; }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool Fail(CString* error, const char* what)
{
    if (error) *error = what;
    return false;
}

}  // namespace

bool ParseDialogTemplate(const void* dialogTemplate, size_t size, DialogTemplateContents& contents, CString* error)
{
    contents = {};
    if (!dialogTemplate) return Fail(error, "no template");
    Reader in(static_cast<const BYTE*>(dialogTemplate), size);
    if (!in.Take(&contents.header, sizeof contents.header)) return Fail(error, "the template header is cut short");

    WORD ordinal = 0;
    if (!in.TextOrOrdinal(contents.menu, ordinal)) return Fail(error, "the menu runs past the template");
    if (ordinal) contents.menu = Latin1ToUtf16(std::to_string(ordinal).c_str());
    if (!in.TextOrOrdinal(contents.className, ordinal)) return Fail(error, "the class runs past the template");
    if (ordinal) contents.className = Latin1ToUtf16(std::to_string(ordinal).c_str());
    if (!in.Text(contents.caption)) return Fail(error, "the caption runs past the template");
    if (contents.header.style & DS_SETFONT) {
        if (!in.Word(contents.pointSize) || !in.Text(contents.faceName))
            return Fail(error, "the font runs past the template");
    }

    for (WORD i = 0; i < contents.header.cdit; ++i) {
        DialogTemplateItem item;
        if (!in.AlignTo4() || !in.Take(&item.header, sizeof item.header))
            return Fail(error, "an item header runs past the template");
        if (!in.TextOrOrdinal(item.className, item.classAtom))
            return Fail(error, "an item class runs past the template");
        WORD titleOrdinal = 0;
        if (!in.TextOrOrdinal(item.title, titleOrdinal)) return Fail(error, "an item title runs past the template");
        WORD extra = 0;
        if (!in.Word(extra)) return Fail(error, "an item's creation data runs past the template");
        item.creationData.resize(extra);
        if (extra && !in.Take(item.creationData.data(), extra))
            return Fail(error, "an item's creation data runs past the template");
        contents.items.push_back(std::move(item));
    }
    return true;
}

#pragma once
// The classic in-memory dialog template (not the extended one): an 18-byte
// header, the menu, class and caption arrays, the font when DS_SETFONT is set,
// then each item on a 4-byte boundary with its 18-byte header, class, title and
// creation data. Texts are zero-terminated UTF-16; an array that starts with
// 0xFFFF holds an ordinal (a class atom) instead.
//
// This header is plain C++: the template builder of the window chrome kit writes
// the layout without Qt, and the dialog layer reads it back through
// ParseDialogTemplate to make the Qt widgets.

#include "framework/CString.h"
#include "framework/Types.h"

#include <bit>
#include <cstddef>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "dialog templates are little-endian");

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;  // a frame the user can resize
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;

// Static text styles.
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;

// Button styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;

// Edit and list box styles.
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;

// The predefined window classes by atom.
inline constexpr WORD kButtonAtom = 0x80;
inline constexpr WORD kEditAtom = 0x81;
inline constexpr WORD kStaticAtom = 0x82;
inline constexpr WORD kListBoxAtom = 0x83;
inline constexpr WORD kScrollBarAtom = 0x84;
inline constexpr WORD kComboBoxAtom = 0x85;

// The progress bar's window class.
inline constexpr char kProgressClassName[] = "msctls_progress32";

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;  // number of items
    int16_t x, y, cx, cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    int16_t x, y, cx, cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// One item as read back: the class as an atom (0 when named) or a name.
struct DialogTemplateItem {
    DLGITEMTEMPLATE header{};
    WORD classAtom = 0;
    std::u16string className;
    std::u16string title;
    std::vector<BYTE> creationData;
};

struct DialogTemplateContents {
    DLGTEMPLATE header{};
    std::u16string menu;       // empty: none (an ordinal is kept as its number's text)
    std::u16string className;  // empty: the default dialog class
    std::u16string caption;
    WORD pointSize = 0;  // with DS_SETFONT only
    std::u16string faceName;
    std::vector<DialogTemplateItem> items;
};

// Reads a template of at most size bytes. False, with the reason in error, when
// an array or an item runs past the end.
bool ParseDialogTemplate(const void* dialogTemplate, size_t size, DialogTemplateContents& contents,
                         CString* error = nullptr);

// Latin-1, the program's 8-bit text, to UTF-16. Null gives an empty text.
inline std::u16string Latin1ToUtf16(const char* text)
{
    std::u16string out;
    for (; text && *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

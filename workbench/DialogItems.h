#pragma once
// The workbench's dialogs are laid out as tables of items in dialog units and
// built as in-memory templates, so every control keeps its id.
#include <span>

#include "C_MFX/DlgTempl.h"

struct DialogItem {
    short x, y, cx, cy;
    int id;
    DWORD style;
    WORD atom;
    const char* text;
};

inline constexpr int IDC_STATIC = 0xFFFF;
inline constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD kAutoCheckBox = 0x3;
inline constexpr DWORD kAutoRadioButton = 0x9;
inline constexpr DWORD kGroupBox = 0x7;

// A popup with a caption, a system menu and a modal frame in "MS Sans Serif" 8,
// cx x cy dialog units, with the items in order; extra styles such as WS_VISIBLE.
void FillDialogTemplate(CDlgTempl& templ, short cx, short cy, const char16_t* caption,
                        std::span<const DialogItem> items, DWORD extraStyle = 0);

/*
 * Turns a table of dialog items into an in-memory template: the header first, then font and
 * caption, then the items in table order.
 */
#include "workbench/DialogItems.h"

void FillDialogTemplate(CDlgTempl& templ, short cx, short cy, const char16_t* caption,
                        std::span<const DialogItem> items, DWORD extraStyle)
{
    templ.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extraStyle, 0, 0, 0, cx, cy);
    templ.SetFont(8, u"MS Sans Serif");
    templ.SetCaption(caption);
    // The cast to WORD keeps IDC_STATIC, 0xFFFF, whole.
    for (const DialogItem& item : items)
        templ.AddItem(item.x, item.y, item.cx, item.cy, static_cast<WORD>(item.id), item.style, item.atom, item.text);
}

#pragma once
// The menus of orv32 as data: each menu is a flat list of entries in the order
// of a resource script, a popup opening with Popup and closing with EndPopup.
// Menu 2 is the frame's menu while no document is open; 3, 4 and 5 belong to the
// bitmap, TDX and scan data documents.
#include <span>

#include "resources/ResourceIds.h"

namespace orv::res {

enum class MenuKind : uint8_t { Item, Separator, Popup, EndPopup };

struct MenuEntry {
    MenuKind kind;
    Id command;        // Item only
    const char* text;  // Item and Popup; "&" marks the mnemonic, "&&" is an ampersand, "\t" starts the key text
};

struct MenuResource {
    Id id;
    std::span<const MenuEntry> entries;
};

// Null when there is no menu of that number.
const MenuResource* FindMenu(Id id);
std::span<const MenuResource> Menus();

}  // namespace orv::res

// The records the processor hands to its device operations. Field order is
// the device interface's; text travels as UTF-16 units with a length.
#pragma once

#include <cstdint>

class HWSTRING;

// One per processor, reused for every send.
struct HSEND_RECORD {
    const char16_t* text = nullptr;
    int32_t length = 0;                  // characters
    const char16_t* sourceId = nullptr;  // zero-terminated
    int32_t controlFlags = 0;
    int32_t delay = 0;
    int32_t editBufferControlFlags = 0;
};

struct HMENU_ITEM {
    int32_t reserved1 = -1;
    int32_t reserved2 = -1;
    const char16_t* text = nullptr;
    int32_t textLength = 0;
    int32_t isDefault = 0;
    const char16_t* hotkey = nullptr;
    int32_t hotkeyLength = 0;  // 0: no hotkey
};

struct HDISPLAY_MENU {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t reserved1 = -1;
    int32_t reserved2 = -1;
    const char16_t* title = nullptr;
    int32_t titleLength = 0;
    int32_t scrollMode = 0;  // 0 no title, 2 no scrolling, 3 scrolling
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    int32_t itemCount = 0;
    HMENU_ITEM* items = nullptr;
    int32_t maximumDisplayLines = -1;  // -1: the device's default
    int32_t timeout = -1;              // -1: none
    int32_t options = 0;               // 1 wrap on selection scrolling, 2 quit on backspace
};

// The extended string input: default text in, entered text out.
struct HINPUT_RECORD {
    int32_t options = 0;
    HWSTRING* text = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    char16_t* dataSource = nullptr;  // room for KORVO_DATA_SOURCE_ROOM units
    int32_t timeout = 0;
    const uint8_t* quitKeys = nullptr;  // KORVO_QUIT_KEY_SET_SIZE bytes
    int32_t controlFlags = 0;           // out
    int32_t intermessageDelay = 0;      // out
};

// 256 bits: key k is in the set when bit (k mod 8) of byte (k / 8) is set.
inline constexpr unsigned KORVO_QUIT_KEY_SET_SIZE = 32;
inline constexpr unsigned KORVO_DATA_SOURCE_ROOM = 160;
// Room of the narrow buffers the device operations fill, and of the wide
// result register they are widened into.
inline constexpr unsigned KORVO_NARROW_BUFFER_SIZE = 3000;
inline constexpr unsigned KORVO_RESULT_ROOM = 3000;

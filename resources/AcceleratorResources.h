#pragma once
// Accelerator tables: keys as virtual-key codes with their modifiers, each
// sending one command to the frame.
#include <span>

#include "resources/ResourceIds.h"

namespace orv::res {

enum AccelModifier : uint8_t { ACCEL_NONE = 0, ACCEL_SHIFT = 1, ACCEL_CONTROL = 2, ACCEL_ALT = 4 };

// The virtual keys the tables use.
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_F6 = 0x75;
inline constexpr uint16_t VK_F9 = 0x78;
inline constexpr uint16_t VK_F10 = 0x79;
// Letters are their upper-case ASCII codes ('A' is 0x41).

struct Accelerator {
    uint8_t modifiers;  // AccelModifier bits
    uint16_t key;       // virtual-key code
    Id command;
};

struct AcceleratorTable {
    Id id;
    std::span<const Accelerator> entries;
};

const AcceleratorTable* FindAccelerators(Id id);

}  // namespace orv::res

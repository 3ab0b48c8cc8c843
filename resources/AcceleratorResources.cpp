#include "resources/AcceleratorResources.h"

#include <array>

namespace orv::res {

namespace {

constexpr auto kMainFrame = std::to_array<Accelerator>({
    {ACCEL_CONTROL, 'A', ID_SELECT_ALL},
    {ACCEL_CONTROL | ACCEL_ALT | ACCEL_SHIFT, 'B', ID_FORCE_BOOT_MODE},
    {ACCEL_CONTROL, 'C', ID_SCAN_COPY},
    {ACCEL_CONTROL, 'O', ID_FILE_OPEN},
    {ACCEL_CONTROL, 'P', ID_FILE_PRINT},
    {ACCEL_CONTROL, 'S', ID_FILE_SAVE},
    {ACCEL_CONTROL, 'V', ID_EDIT_PASTE},
    {ACCEL_CONTROL, 'W', ID_PASTE_IMAGE},
    {ACCEL_CONTROL, 'X', ID_EDIT_CUT},
    {ACCEL_CONTROL, VK_DELETE, ID_CLEAR_ALL_DATA},
    {ACCEL_NONE, VK_ESCAPE, ID_STOP_READER},
    {ACCEL_SHIFT, VK_ESCAPE, ID_ALT_STOP_READER},
    {ACCEL_NONE, VK_F6, ID_NEXT_PANE},
    {ACCEL_SHIFT, VK_F6, ID_PREV_PANE},
    {ACCEL_NONE, VK_F9, ID_SNAPSHOT},
    {ACCEL_NONE, VK_F10, ID_AUTO_BAUD_DETECT},
});

const std::array<AcceleratorTable, 1> kTables = {{{IDR_MAINFRAME, kMainFrame}}};

}  // namespace

const AcceleratorTable* FindAccelerators(Id id)
{
    for (const AcceleratorTable& table : kTables)
        if (table.id == id) return &table;
    return nullptr;
}

}  // namespace orv::res

#include "resources/ToolbarResources.h"

#include <array>

namespace orv::res {

namespace {

constexpr auto kMainFrame = std::to_array<Id>({
    ID_FILE_OPEN,         ID_FILE_SAVE,
    ID_FILE_PRINT,        ID_APP_ABOUT,
    ID_SEPARATOR,         ID_ZOOM_IN,
    ID_ZOOM_OUT,          ID_SEPARATOR,
    ID_BLACK_WHITE_IMAGE, ID_GRAY_SCALE_IMAGE,
    ID_SEPARATOR,         ID_FULL_RESOLUTION,
    ID_HALF_RESOLUTION,   ID_QUARTER_RESOLUTION,
    ID_SEPARATOR,         ID_SNAPSHOT,
    ID_CANCEL_SNAPSHOT,   ID_USE_AIMER,
    ID_PREVIEW_MODE,      ID_SEPARATOR,
    ID_LOAD_FIRMWARE_ROM, ID_REPORT_FIRMWARE_REVISION,
    ID_SEPARATOR,         ID_SETMASTER,
    ID_CODEWELL,          ID_DECODE_IMAGE,
    ID_SNR_CALCULATOR,    ID_UNASSIGNED_BUTTON,
});

const std::array<ToolbarResource, 1> kToolbars = {{{IDR_MAINFRAME, 16, 16, kMainFrame}}};

}  // namespace

const ToolbarResource* FindToolbar(Id id)
{
    for (const ToolbarResource& toolbar : kToolbars)
        if (toolbar.id == id) return &toolbar;
    return nullptr;
}

}  // namespace orv::res

#pragma once
// Toolbar resources: the button size and the entries in order, 0 standing for
// a separator; and the image of each button, drawn as a short glyph.
#include <span>

#include "resources/ResourceIds.h"

namespace orv::res {

struct ToolbarResource {
    Id id;
    int buttonWidth;
    int buttonHeight;
    std::span<const Id> entries;
};

struct ToolbarGlyph {
    Id command;
    const char* glyph;  // one to three characters drawn on the 16 by 16 button face
};

const ToolbarResource* FindToolbar(Id id);
// Null when the command has no button image.
const char* FindToolbarGlyph(Id command);

}  // namespace orv::res

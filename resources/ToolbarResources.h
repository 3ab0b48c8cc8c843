#pragma once
// Toolbar resources: the button size and the entries in order, 0 standing for
// a separator. The buttons' pictures are the bitmap resource of the same number.
#include <span>

#include "resources/ResourceIds.h"

namespace orv::res {

struct ToolbarResource {
    Id id;
    int buttonWidth;
    int buttonHeight;
    std::span<const Id> entries;
};

const ToolbarResource* FindToolbar(Id id);

}  // namespace orv::res

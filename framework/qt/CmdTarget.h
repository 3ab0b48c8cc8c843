#pragma once
// A receiver of menu, toolbar and accelerator commands. The frame offers each
// command to the targets of its route in turn (the active child window, the
// frame, the application); the first that takes it ends the search.
#include "framework/Types.h"

class CCmdUI;

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler of the command; false when the target has none.
    virtual bool OnCmdMsg(UINT id)
    {
        (void)id;
        return false;
    }
    // Runs the update rule of the item; false when the target has none.
    virtual bool OnUpdateCmdUI(CCmdUI* cmdUI)
    {
        (void)cmdUI;
        return false;
    }
    // Whether OnCmdMsg would run a handler for the command.
    virtual bool HasCommandHandler(UINT id) const
    {
        (void)id;
        return false;
    }
};

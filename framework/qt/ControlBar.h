#pragma once
// A bar of the frame (a toolbar) that brings its own items up to date in the
// frame's idle pass, each through the frame's update rules.
class CMDIFrameWnd;

class CControlBar {
public:
    virtual ~CControlBar() = default;

    // Runs the update rule of each item through target's route; with
    // disableIfNoHandler, an item without a rule is enabled exactly when some
    // target handles its command.
    virtual void OnUpdateCmdUI(CMDIFrameWnd* target, bool disableIfNoHandler) = 0;
};

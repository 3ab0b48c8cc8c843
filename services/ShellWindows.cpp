/*
 * Holds the process-wide pointer to the installed window maker, null until one is set, and asks it
 * for the main window.
 */
#include "services/ShellWindows.h"

#include <utility>

namespace {

IShellWindows*& Installed()
{
    static IShellWindows* windows = nullptr;
    return windows;
}

}  // namespace

IShellWindows* SetShellWindows(IShellWindows* windows) { return std::exchange(Installed(), windows); }

IShellWindows* GetShellWindows() { return Installed(); }

ToolkitWindow* GetMainWindowOwner() { return Installed() ? Installed()->GetMainWindow() : nullptr; }

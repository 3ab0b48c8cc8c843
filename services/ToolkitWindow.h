#pragma once
// A window of the program's toolkit as the layers below the program pass it on:
// the owner of a new window, or a window or control handed back to the program.
// Declared, never defined, so that nothing here can look inside; services/qt
// and the folders above it turn it into its widget and back
// (services/qt/ToolkitWidget.h).
struct ToolkitWindow;

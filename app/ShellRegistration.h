#pragma once
// The program's registrations for the user, written at start-up when they are
// missing, as an installer would on the program's home platform:
// - the file types it opens from the desktop, bitmap (image/bmp) and TDX
//   (image/x-orvane-tdx): a desktop entry and a shared-mime-info package in
//   the user's data folder ($XDG_DATA_HOME), made from the copies beside the
//   program, then the desktop's databases refreshed where their tools exist;
// - the display control of the JPEG viewer in the user's class store.
// A registration that is there is left alone, so a user's edit stays.
#include "framework/CString.h"

inline constexpr const char* kDesktopEntryFile = "orv32.desktop";
inline constexpr const char* kMimePackageFile = "orv32.xml";
inline constexpr const char* kProgramIconFile = "orv32.png";
inline constexpr const char* kDisplayControlFile = "libImgPaneCtrl.so";

struct ShellRegistration {
    bool desktopEntryWritten = false;
    bool mimePackageWritten = false;
};

// From the files in folder (the program's, with a trailing '/'): the user's
// "applications/orv32.desktop", starting program with the file, with the icon
// beside it, and "mime/packages/orv32.xml", each written only where it is
// missing and its source is there.
ShellRegistration RegisterShellFileTypes(const CString& folder, const CString& program);

// The display control server in folder, registered by its own register
// function when the class store names no server file that exists. True when
// it registered.
bool RegisterDisplayControl(const CString& folder);

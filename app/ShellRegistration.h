#pragma once
// The program's registrations for the user, written at start-up as an
// installer would on the program's home platform:
// - the file types it opens from the desktop, bitmap (image/bmp) and TDX
//   (image/x-orvane-tdx): a desktop entry and a shared-mime-info package in
//   the user's data folder ($XDG_DATA_HOME), made from the copies beside the
//   program, then the desktop's databases refreshed where their tools exist;
// - the display control of the JPEG viewer in the user's class store.
//
// The desktop entry is the user's own only where no installed one (an entry
// "orv32.desktop" in a data folder of $XDG_DATA_HOME or $XDG_DATA_DIRS) starts
// this very program, and it has a name of its own, so it never hides an
// installed entry. A registration that is whole and names a program that is
// there is left alone, so a user's edit stays; one that is empty, cut short or
// names a program gone is written again. An older registration under the
// installed entry's name goes. What it writes is marked as its own: once an
// installed entry starts this program, the marked entry goes, and the marked
// package too where an installed package defines its types; a user's own
// files of those names stay. A link planted at one of those names is replaced,
// never written through.
#include "framework/CString.h"

inline constexpr const char* kDesktopEntryFile = "orv32.desktop";
inline constexpr const char* kUserDesktopEntryFile = "orv32-user.desktop";
inline constexpr const char* kMimePackageFile = "orv32.xml";
inline constexpr const char* kProgramIconFile = "orv32.png";
inline constexpr const char* kDisplayControlFile = "libImgPaneCtrl.so";

struct ShellRegistration {
    bool installedEntryCovers = false;  // an installed entry starts this program: nothing of the user's needed
    bool desktopEntryWritten = false;
    bool mimePackageWritten = false;
};

// From the files in folder (the program's, with a trailing '/'): the user's
// "applications/orv32-user.desktop", starting program with the file, with the
// icon beside it, and "mime/packages/orv32.xml", each written where it is
// needed and its source is there. A program path with a character no desktop
// entry can carry (a control character other than newline, tab and carriage
// return, or bytes that are not UTF-8) or no launcher takes (a '%') gets no entry.
ShellRegistration RegisterShellFileTypes(const CString& folder, const CString& program);

// The display control server in folder, registered by its own register
// function when the class store names no server file that exists. True when
// it registered.
bool RegisterDisplayControl(const CString& folder);

#pragma once
// What the workbench says to the script engine of the device, in the main
// script form (window mode 1) and the Tabrine form (mode 0): the menu commands,
// the reading of their replies, and the frames written straight to the port.
#include <vector>

#include "devcomm/WireConstants.h"
#include "framework/CString.h"
#include "strings/HString.h"

// The store's menu commands (wire::script) as the window sends them.
struct DeviceScriptCommands {
    CString errorTag;  // "?." asks, "1." and "0." switch error reporting
    CString directory;
    CString loadList;      // the program list for Load From Device
    CString removeList;    // the program list for Remove
    CString deletePrefix;  // + name + "."
    CString terminate;
};
const DeviceScriptCommands& ScriptCommandsFor(int mode);
const wire::script::STORE_COMMANDS& ScriptStoreFor(int mode);

inline constexpr const char* kListRetrievalFailure = "File list retrieval failure!";
inline constexpr const char* kListResponseError = "File list response error!";
inline constexpr const char* kDeleteFailed = "Delete failed!";

// The list in a program list reply to command: the reply ends in ACK and the
// command's own last byte and starts with the command's echo (any case, its
// last byte left off). False when it does not.
bool ReadProgramListReply(const char* command, const HSTRING& reply, CString& list);
// The names of a list, split at each RS, in order; empty pieces are skipped.
std::vector<CString> SplitProgramList(const CString& list);
// A delete answered with ACK before its last byte.
bool DeleteSucceeded(const HSTRING& reply);

// The direct frames: a host command or host data as a non-menu frame, and
// Load And Run's download. The download fails, building nothing, for an image
// its 16-bit length field cannot hold.
HSTRING HostCommandFrame(const CString& text);
HSTRING HostDataFrame(const CString& text);
bool LoadAndRunFrame(const HSTRING& image, HSTRING& frame);
// Load And Run's answer to an image too long for the download: its length and the most there is room for.
inline constexpr const char* kImageTooLarge = "Compiled script too large to load and run: %u bytes, at most %u";

// The replies the direct frames are read for: bytes and milliseconds asked.
inline constexpr unsigned kHostReplyBytes = 2000;
inline constexpr unsigned kHostReplyMs = 1000;
inline constexpr unsigned kLoadAndRunReplyBytes = 8000;
inline constexpr unsigned kLoadAndRunReplyMs = 2000;

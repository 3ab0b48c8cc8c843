#pragma once
// What the Device menu's commands decide without the device: the texts they
// show, the region of Large Center Region, and what follows a firmware load.
#include "framework/CString.h"

namespace devicemenu {

inline constexpr const char* kNoDevice = "No Device Connected";
inline constexpr const char* kNoHoldPower = "Unit did not respond to hold power command";
inline constexpr const char* kPowerHoldRemoved = "Cycle power to the unit to turn it off.";
inline constexpr const char* kNoRemovePowerHold = "Unit did not respond to remove power hold command";
inline constexpr const char* kNoSnapshot = "Unable to prepare unit for a snapshot";
inline constexpr const char* kNoCancelSnapshot = "Unit did not respond to cancel image capture command";
inline constexpr const char* kRevisionTitle = "Device Firmware Revision Report";
inline constexpr const char* kNoRevision = "Unable to Determine Device's Firmware Revision";
inline constexpr const char* kNotMatrix = "Not Compatible With Non-Matrix Device";
inline constexpr const char* kUnrecognizedImage = "Unrecognized image";
inline constexpr const char* kImageFilter = "Image Files (*.bmp;*.jpg)|*.bmp; *.jpg|All Files (*.*)|*.*||";
inline constexpr const char* kFlashImageFilter = "FMG Files (*.FMG)|*.FMG|All Files (*.*)|*.*||";
inline constexpr const char* kFlashWarning =
    "Flash image downloading is dangerous!!  If anything goes wrong in this process, your reader may be "
    "permanently disabled.\r\n\r\nDo you really want to continue?";
inline constexpr const char* kReallySure = "Are you sure that you really want to do this?";
inline constexpr const char* kBootModeLine1 = "Power cycle the reader,  ";
inline constexpr const char* kBootModeLine2 = "then press any key to continue";
inline constexpr const char* kBootModeCaption = "Force Reader To Boot Mode";

// "ReconnectionActionAfterFirmwareDownload".
enum ReconnectAction { kReconnectNever = 0, kReconnectAlways = 1, kReconnectAsRequired = 2 };

// After a firmware load: whether its message is shown and whether the program
// connects again. A load that failed shows a message it has and never
// reconnects; one that succeeded does both only when the setting says always,
// or as required and the device asked.
struct FirmwareLoadOutcome {
    bool showMessage = false;
    bool reconnect = false;
};
FirmwareLoadOutcome AfterFirmwareLoad(bool loaded, int reconnectSetting, bool deviceAskedToReconnect,
                                      const CString& message);

// Large Center Region from the largest picture: halves (integer division)
// times 0.25 and 1.75, truncated.
struct ImageRegion {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ImageRegion LargeCenterRegion(int maxWidth, int maxHeight);

// The warning, then "Are you sure...", each with OK and Cancel and Cancel the
// default: true only when both are answered OK.
bool BothWarningsAccepted(const char* warning);

}  // namespace devicemenu

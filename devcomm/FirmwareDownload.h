// Loading binary firmware into a matrix imager: the values that the two
// download operations of HDEVICE_COMMAND_HANDLER (DownloadApplication and
// DownloadBootCode, in FirmwareDownload.cpp) share with their callers.
//
// Both check the image against the device before anything changes on it
// (size limit, marker block, device type, application type), send it by
// block transfer behind a non-menu lead-in, and leave their result text in
// the caller's buffer. The application download then waits for the device to
// report that it has stored the image and puts the device's word format and
// storage-acknowledge settings back.
#pragma once

namespace firmware {

// Limits used when the device does not say ("MSZAPP", "MSZBOT").
inline constexpr int DefaultApplicationLimit = 0x140000;
inline constexpr int DefaultBootCodeLimit = 0x4000;

// Added to the application download's status when the device acknowledged
// the delayed reset.
inline constexpr int DelayedResetAcknowledged = 2;

// The text that replaces "Successfully flashed " after a failed block
// transfer; null for success (result 4), which keeps the text.
const char* TransferResultText(int result);

}  // namespace firmware

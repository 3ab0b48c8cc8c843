// Snapshots, the software trigger, power hold, the largest image size and
// preview. A snapshot is armed first and taken on the trigger:
//
//   plain imager   "IMGCAP" with the whole window, then the imager pushes a raw
//                  image when its trigger is pulled (PushedImages.cpp)
//   matrix imager  its trigger mode is saved ("TRGMOD$!") and set to report the
//                  trigger as TRGEVT; that event is answered with the trigger
//                  mode put back and the snapshot-and-ship command, and the
//                  picture comes as a tagged IMGSHP
//
// The matrix snapshot's right and bottom are inclusive, one lower than the
// plain capture's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"

namespace {

// Time limit for the second, bare question in GetMaxImageSize. Exchange works in whole seconds, so
// this becomes 1.
constexpr int RetryReplyTimeLimitMs = 1000;

const char* Text(const HSTRING& s) { return reinterpret_cast<const char*>(s.Buffer); }

void AppendNumber(std::string* out, int value, char letter)
{
    *out += std::to_string(value);
    *out += letter;
}

}  // namespace

// --- Software trigger and power hold ---------------------------------------------

namespace {

// Reads the device's answer as the decimal code of one byte: "65" gives 0x41, while "256" and an
// empty text are refused. At most three digits keep n at 999 or below, so it cannot overflow, and
// *byte is written only on success.
bool TriggerCharacter(const HSTRING& value, unsigned char* byte)
{
    if (value.Length == 0 || value.Length > 3) return false;
    unsigned n = 0;
    for (unsigned i = 0; i < value.Length; ++i) {
        if (!IsDecimalDigit(value.Buffer[i])) return false;
        n = n * 10 + (value.Buffer[i] - '0');
    }
    if (n > 0xFF) return false;
    *byte = static_cast<unsigned char>(n);
    return true;
}

// Matrix devices and those without image shipping get a plain frame of three bytes. The rest are
// asked which character stands for on or off and are then sent that character alone.
bool SendTrigger(HDEVICE_COMMAND_HANDLER& handler, bool matrix, bool imageShip, bool on)
{
    if (matrix || !imageShip) {
        const char frame[] = {char(wire::SYN), char(on ? wire::frame::TriggerOn : wire::frame::TriggerOff),
                              char(wire::CR), '\0'};
        handler.SendRaw(frame);
        return true;
    }
    // A device that takes its trigger as a character it names.
    HSTRING reply(20, true);
    HSTRING value(20, true);
    // The chain stops at the first step that fails. The query drops the status byte and the
    // terminator, which leaves value with just the digits TriggerCharacter expects.
    if (!handler.SendMenuCommand(wire::menu::BeeperOff, &reply) ||
        !handler.SendMenuCommand(wire::menu::TriggerSerial, &reply) ||
        !handler.QueryMenuSetting(on ? wire::menu::TriggerOnQuery : wire::menu::TriggerOffQuery, &value, false, true) ||
        !handler.SendMenuCommand(wire::menu::BeeperOn, &reply))
        return false;
    unsigned char byte = 0;
    if (!TriggerCharacter(value, &byte)) return false;
    HSTRING character(4, true);
    character.AppendChar(byte);
    // The length is given as 1, and the byte goes out with no SYN, address or terminator around
    // it.
    return handler.Link()->Write(&character, 0, 1, false);
}

}  // namespace

bool HDEVICE_COMMAND_HANDLER::TriggerOn()
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    return SendTrigger(*this, MatrixCommands, ImageShip, true);
}

bool HDEVICE_COMMAND_HANDLER::TriggerOff()
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    return SendTrigger(*this, MatrixCommands, ImageShip, false);
}

bool HDEVICE_COMMAND_HANDLER::PowerHoldOn()
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    const bool savedPrefix = AddressPrefix;
    // With the flag off PrefixAddress gives an empty address, so the frame names no scanner. The
    // caller's setting comes back whether or not the command was answered.
    AddressPrefix = false;
    HSTRING reply(20, true);
    // A device with neither capability is sent nothing and the result is false.
    const bool ok = (ImageShip || MatrixCommands) && SendMenuCommand(wire::menu::PowerHoldOn, &reply);
    AddressPrefix = savedPrefix;
    return ok;
}

bool HDEVICE_COMMAND_HANDLER::PowerHoldOff()
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    const bool savedPrefix = AddressPrefix;
    AddressPrefix = false;
    HSTRING reply(20, true);
    const bool ok = (ImageShip || MatrixCommands) && SendMenuCommand(wire::menu::PowerHoldOff, &reply);
    AddressPrefix = savedPrefix;
    return ok;
}

// --- Snapshots -------------------------------------------------------------------

bool HDEVICE_COMMAND_HANDLER::CaptureImage(int left, int right, int top, int bottom, int subsample, int depth,
                                           bool aimer)
{
    if (!ImageShip) return false;
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    // Disarmed before the steps that can fail, so a failed call leaves no earlier capture waiting
    // for a trigger event.
    CaptureArmed = false;
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    HSTRING reply(20, true);
    if (!MatrixCommands) {
        if (!PowerHoldOn()) return false;
        // A window of left 0, right 640, top 0, bottom 480 with subsample 1, depth 8 and the aimer
        // on appends 0L0T640R480B1S1A8D and the closing mark. A negative edge is left out, while A
        // is sent in either case.
        std::string command = wire::menu::ImageCapture;
        if (left >= 0) AppendNumber(&command, left, 'L');
        if (top >= 0) AppendNumber(&command, top, 'T');
        if (right >= 0) AppendNumber(&command, right, 'R');
        if (bottom >= 0) AppendNumber(&command, bottom, 'B');
        if (subsample >= 1) AppendNumber(&command, subsample, 'S');
        AppendNumber(&command, aimer ? 1 : 0, 'A');
        if (depth > 0) AppendNumber(&command, depth, 'D');
        command += '!';
        if (!SendMenuCommand(command.c_str(), &reply)) return false;
        CaptureArmed = true;
        return true;
    }
    // The whole reply is kept because it is sent back later as the command that restores the mode.
    // It must be read before reporting is set, or the reporting mode would be what is saved.
    if (!SendMenuCommand(wire::menu::TriggerModeCurrent, &SavedTriggerModeText)) return false;
    Capture = {left, right, top, bottom, subsample, depth, aimer};
    // Set before the device is told to report its trigger, so that an event finds Capture filled
    // and armed.
    CaptureArmed = true;
    SendMenuCommand(wire::menu::TriggerModeReporting, &reply);
    if (aimer) SendMenuCommand(wire::menu::AimerOn, &reply);
    return true;
}

void HDEVICE_COMMAND_HANDLER::TriggerEvent(int /*state*/)
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    // Only an armed capture answers a trigger event. The flag falls at the end, so one arming
    // gives one snapshot.
    if (!CaptureArmed) return;
    std::string command = wire::menu::Snapshot;
    if (Capture.Left >= 0) AppendNumber(&command, Capture.Left, 'L');
    if (Capture.Top >= 0) AppendNumber(&command, Capture.Top, 'T');
    // The exclusive edge becomes inclusive: 640 is sent as 639R. An edge of 0 would become -1 and
    // is left out.
    if (Capture.Right > 0) AppendNumber(&command, Capture.Right - 1, 'R');
    if (Capture.Bottom > 0) AppendNumber(&command, Capture.Bottom - 1, 'B');
    if (Capture.Subsample >= 1) AppendNumber(&command, Capture.Subsample, 'S');
    if (Capture.Depth > 0) AppendNumber(&command, Capture.Depth, 'D');
    command += '.';
    HSTRING reply(20, true);
    // These two commands wait for their replies, so the aimer and the trigger mode are dealt with
    // before the snapshot goes out, whose answer PostMenuCommand does not wait for.
    SendMenuCommand(wire::menu::AimerOff, &reply);
    SendMenuCommand(Text(SavedTriggerModeText), &reply);
    // The picture comes later, as a tagged image command.
    PostMenuCommand(command.c_str());
    CaptureArmed = false;
}

bool HDEVICE_COMMAND_HANDLER::AbortImage()
{
    if (!ImageShip) return false;
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    HSTRING reply(20, true);
    if (MatrixCommands) {
        // With nothing armed there is no saved mode to restore, and the call succeeds without
        // sending.
        if (CaptureArmed) {
            SendMenuCommand(wire::menu::AimerOff, &reply);
            SendMenuCommand(Text(SavedTriggerModeText), &reply);
            CaptureArmed = false;
        }
        return true;
    }
    // A plain imager is asked to abort even when nothing is armed. Without its reply CaptureArmed
    // stays as it was.
    if (!SendMenuCommand(wire::menu::ImageAbortRequest, &reply)) return false;
    CaptureArmed = false;
    return true;
}

// --- Largest image ---------------------------------------------------------------

bool HDEVICE_COMMAND_HANDLER::GetMaxImageSize(int* width, int* height)
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    int ignoredWidth = 0, ignoredHeight = 0;
    // Either pointer may be null; a local then takes the value, so the code below writes without
    // checks.
    width = width ? width : &ignoredWidth;
    height = height ? height : &ignoredHeight;
    *width = 0;
    *height = 0;
    HSTRING value(20, true);
    // Asks for one dimension and writes it only when the query succeeds. "640" gives 640; strtol
    // stops at the first character after the number, and a text without a leading number gives 0.
    auto dimension = [&](const char* tag, int* out) {
        value.Copy("");
        bool ok = QueryMenuSetting(tag, &value, false, true);
        // A radio base answers for its scanners only to the bare question.
        if (ok && value.Length == 0 && AddressCount > 0) {
            const int saved = ReplyTimeLimitMs;
            // A menu exchange takes its limit from this member, so it is lowered for this one
            // question and put back right after.
            ReplyTimeLimitMs = RetryReplyTimeLimitMs;
            ok = QueryMenuSetting(tag, &value, false, false) && value.Length > 0;
            ReplyTimeLimitMs = saved;
        }
        if (ok) *out = static_cast<int>(std::strtol(Text(value), nullptr, 10));
        return ok;
    };
    if (!dimension(wire::menu::ImageMaxXRequest, width)) return false;
    // Late bytes of the first answer must not be read as part of the second. LinkInterface cannot
    // be null here, since the first query succeeds only with an assigned port.
    LinkInterface->FlushReadBuffer();
    return dimension(wire::menu::ImageMaxYRequest, height);
}

// --- Preview ---------------------------------------------------------------------

bool HDEVICE_COMMAND_HANDLER::SetPreviewMode(bool on, int subsample, int format, int jpegQuality, bool testImage)
{
    PreviewMode = on;
    PreviewSubsample = subsample;
    PreviewFormat = format;
    PreviewJpegQuality = jpegQuality;
    PreviewTestImage = testImage;
    // Switching off sends nothing. An image still under way is recognised in ImageReceived by
    // PreviewRequested.
    if (!on) return true;
    if (!LinkInterface || !LinkInterface->IsPortAssigned() || !SupportsMatrixCommands(true) || !ImageShip) {
        PreviewMode = false;
        return false;
    }
    // Starts the cycle: ImageReceived asks for the next picture as each one comes in.
    RequestPreviewImage();
    return true;
}

void HDEVICE_COMMAND_HANDLER::RequestPreviewImage()
{
    if (!PreviewMode) return;
    std::string command = PreviewTestImage ? wire::menu::TestImage : wire::menu::PreviewSnapshot;
    // Subsample 2, format 1 and quality 50 append 2S1F50J and the closing full stop. A negative
    // format leaves out the quality as well.
    if (PreviewSubsample > 0) AppendNumber(&command, PreviewSubsample, 'S');
    if (PreviewFormat >= 0) {
        AppendNumber(&command, PreviewFormat, 'F');
        AppendNumber(&command, PreviewJpegQuality, 'J');
    }
    command += '.';
    PostMenuCommand(command.c_str());
    PreviewRequested = true;
}

void HDEVICE_COMMAND_HANDLER::ImageReceived(int* status, std::span<char> text, HTAG_IMAGE_SHIP* command)
{
    // A preview image that was still on its way when preview was switched off is dropped.
    if ((PreviewMode || !PreviewRequested) && ApplicationMessages)
        ApplicationMessages->ImageReceived(status, text, command);
    // Cleared before the next request, which sets it again while preview is on. In the reverse
    // order the mark would be lost, and an image arriving after switch-off would be passed on.
    PreviewRequested = false;
    RequestPreviewImage();
}

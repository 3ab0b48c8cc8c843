// What the handler does with the reports of its dispatcher: some it acts on
// itself (trigger events and preview images in CaptureCommands.cpp, activity
// reports during an application download here), the rest go on to the device
// object's data sink or the application's message sink. Reports it does not
// override end in the interfaces' defaults.
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/TagCommands.h"
#include "wstrings/HWString.h"

namespace {

constexpr unsigned DataSinkTimeoutMs = 50;

}  // namespace

void HDEVICE_COMMAND_HANDLER::CalibrationReceived(int* status, std::span<char> text, int reserved,
                                                  HTAG_CALIBRATION* command)
{
    if (DeviceData) DeviceData->CalibrationReceived(status, text, reserved, command);
}

void HDEVICE_COMMAND_HANDLER::DataReceived(HSTRING* data)
{
    ProcessIncomingData(data, false, DataSinkTimeoutMs);
    if (DeviceData) DeviceData->DataReceived(data);
}

void HDEVICE_COMMAND_HANDLER::UnrecognizedCommand(int* status, std::span<char> text, HSTRING* name, HSTRING* raw)
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    HSTRING copy(20, true);
    if (raw) copy.Copy(raw);
    if (ApplicationMessages) ApplicationMessages->UnrecognizedCommandReceived(status, text, name, raw, &copy);
}

void HDEVICE_COMMAND_HANDLER::DecodeResultReceived(int* status, std::span<char> text, HTAG_DECODE_RESULT* command)
{
    if (ApplicationMessages) ApplicationMessages->DecodeResultReceived(status, text, command);
}

void HDEVICE_COMMAND_HANDLER::DecodeAcknowledgeReceived(int* status, std::span<char> text, HTAG_DECODE_RESULT* command)
{
    if (ApplicationMessages) ApplicationMessages->DecodeAcknowledgeReceived(status, text, command);
}

void HDEVICE_COMMAND_HANDLER::ActivityStatusReceived(int* status, std::span<char> text, HTAG_ACTIVITY_STATUS* command)
{
    ActivityReportSeen = true;
    if (LastActivity.CompareWhole(&command->RFSCAN, true) != 0) {
        LastActivity.Copy(&command->RFSCAN);
        ActivityTextShown = false;
    }
    if (ApplicationDownloadStarted) {
        if (StatusInterface) {
            const int saved = StatusInterface->ActivityCode;
            StatusInterface->ActivityCode =
                command->ACTIVITY == 1 ? activity::ActivityReportActive : activity::ActivityReport;
            if (!ActivityTextShown) {
                HWSTRING wide(LastActivity.Length + 1, true);
                wide.CopyFromHSTRING(&LastActivity);
                StatusInterface->UpdateDownloadStatus(&wide);
            }
            StatusInterface->SetProgressLevel(command->PROCESSED, command->TOTAL);
            StatusInterface->ActivityCode = saved;
        }
    } else if (ApplicationMessages) {
        ApplicationMessages->ActivityStatusReceived(status, text, command);
    }
    ActivityTextShown = true;
}

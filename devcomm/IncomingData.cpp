// The handler's reader of unsolicited device input (ProcessIncomingData):
// the start sequences recognised, pushed images and tagged commands received,
// the rest handed on as data.
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HComm.h"
#include "devcomm/StartSequences.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"

namespace {

// Gathered data goes to the application in batches of a little over this.
constexpr unsigned RawBatch = 200;
constexpr unsigned PendingInputTimeoutMs = 50;

// The handler's reader takes uncoded raw images too, and no demonstration messages.
constexpr HSTART_RECOGNISER::TAKES HandlerTakes{.UncodedImages = true};

}  // namespace

void HDEVICE_COMMAND_HANDLER::HandOnRawData(HSTRING* data, std::span<char> text)
{
    UnrecognisedBytes += data->Length;
    if (!ApplicationMessages || data->Length == 0) return;
    int status = wire::status::Success;
    ApplicationMessages->RawDataReceived(&status, text, data);
}

unsigned HDEVICE_COMMAND_HANDLER::ProcessIncomingData(const HSTRING* initial, bool drain, unsigned timeoutMs)
{
    HSTRING block(64, true);
    if (initial) block.Copy(initial);
    if (!LinkInterface || !LinkInterface->IsPortAssigned() || InputBusy) return 0;
    InputBusy = true;

    HSTRING data(RawBatch * 2, true);
    char text[128] = {};  // the dispatcher's last result text
    HSTART_RECOGNISER recogniser;
    unsigned lastBatch = 0;
    while (true) {
        if (block.Length == 0 && (!LinkInterface->Read(&block, 1, timeoutMs) || block.Length == 0)) break;
        const HSTART_RECOGNISER::Start start = recogniser.Feed(block.Buffer[0], HandlerTakes);
        switch (start) {
        case HSTART_RECOGNISER::Start::None:
            if (recogniser.InSequence()) {
                block.Remove(0, 1);
                break;
            }
            // The rest of the block belongs with it: ordinary data is handed on unchanged.
            data.Append(&block);
            block.Copy("");
            break;
        case HSTART_RECOGNISER::Start::RawImagePush:
        case HSTART_RECOGNISER::Start::JpegPush:
            block.Remove(0, 1);
            // What the block still holds is the start of the image itself.
            PushedBacklog.Copy(&block);
            block.Copy("");
            if (start == HSTART_RECOGNISER::Start::JpegPush)
                ReceivePushedJpeg();
            else
                ReceivePushedImage(recogniser.Depth(), recogniser.Coded());
            // Whatever the receiver left of it is data.
            data.Append(&PushedBacklog);
            PushedBacklog.Copy("");
            break;
        case HSTART_RECOGNISER::Start::TaggedCommand: {
            block.Remove(0, 1);
            HSTRING bytes(block.Length + 2, true);
            bytes.AppendChar(wire::SYN);
            bytes.AppendChar(wire::frame::Tagged);
            bytes.Append(&block);
            block.Copy("");
            if (TagDispatcher) TagDispatcher->Dispatch(text, {bytes.Buffer, bytes.Length});
            break;
        }
        case HSTART_RECOGNISER::Start::TransportDemo:
        case HSTART_RECOGNISER::Start::MedicalDemo:
        case HSTART_RECOGNISER::Start::ManufacturingDemo:
        case HSTART_RECOGNISER::Start::ShipmentDemo: break;  // not among HandlerTakes
        }
        if (data.Length > RawBatch) {
            lastBatch = data.Length;
            HandOnRawData(&data, text);
            data.Copy("");
            break;
        }
        if (!drain && !recogniser.InSequence()) break;
    }
    if (data.Length > 0) {
        lastBatch = data.Length;
        HandOnRawData(&data, text);
    }
    InputBusy = false;
    return lastBatch;
}

unsigned HDEVICE_COMMAND_HANDLER::ProcessPendingInput()
{
    return ProcessIncomingData(nullptr, true, PendingInputTimeoutMs);
}

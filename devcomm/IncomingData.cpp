// The recogniser of unsolicited device input, and the handler's read loop
// that runs it (ProcessIncomingData).
#include "devcomm/IncomingData.h"

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HComm.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"

namespace {

constexpr uint8_t ImageMark = ']';
constexpr uint8_t JpegMarker = 0xFF;
constexpr uint8_t JpegStartOfImage = 0xD8;
constexpr uint8_t JpegApp0 = 0xE0;
// A tagged command behind a JPEG-like start: the state that waits for 0xFE.
constexpr uint8_t JpegTaggedEscape = 0xE9;

// Gathered data goes to the application in batches of a little over this.
constexpr unsigned RawBatch = 200;
constexpr unsigned PendingInputTimeoutMs = 50;

}  // namespace

HINCOMING_RECOGNISER::Step HINCOMING_RECOGNISER::Expect(uint8_t byte, uint8_t wanted, StateKind next)
{
    if (byte != wanted) {
        State = Idle;
        return Step::Data;
    }
    State = next;
    return Step::Taken;
}

HINCOMING_RECOGNISER::Step HINCOMING_RECOGNISER::Feed(uint8_t byte)
{
    switch (State) {
    case Idle:
        if (byte == ImageMark) {
            State = ImageMark1;
            return Step::Taken;
        }
        if (byte == JpegMarker) {
            State = JpegD8;
            return Step::Taken;
        }
        if (byte == wire::SYN) {
            State = AfterSyn;
            return Step::Taken;
        }
        return Step::Data;
    case ImageMark1: return Expect(byte, '!', ImageMark2);
    case ImageMark2: return Expect(byte, '!', ImageMark3);
    case ImageMark3: return Expect(byte, ')', ImageDepth);
    case ImageDepth:
        if (byte != '8' && byte != '1' && byte != '0') {
            State = Idle;
            return Step::Data;
        }
        DepthValue = byte - '0';
        State = ImageB;
        return Step::Taken;
    case ImageB: return Expect(byte, 'b', ImageCoding);
    case ImageCoding:
        if (byte != 'U' && byte != 'T') {
            State = Idle;
            return Step::Data;
        }
        CodedValue = byte == 'T';
        State = ImageOpen;
        return Step::Taken;
    case ImageOpen: State = Idle; return byte == '(' ? Step::PushedImage : Step::Data;
    case JpegD8: return Expect(byte, JpegStartOfImage, JpegFF);
    case JpegFF: return Expect(byte, JpegMarker, JpegApp);
    case JpegApp:
        if (byte == JpegApp0) {
            State = Idle;
            return Step::PushedJpeg;
        }
        return Expect(byte, JpegTaggedEscape, AfterSyn);
    case AfterSyn: State = Idle; return byte == wire::frame::Tagged ? Step::TaggedCommand : Step::Data;
    }
    State = Idle;
    return Step::Data;
}

// --- The handler's read loop ----------------------------------------------------

void HDEVICE_COMMAND_HANDLER::HandOnRawData(HSTRING* data, std::span<char> text)
{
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
    HINCOMING_RECOGNISER recogniser;
    unsigned lastBatch = 0;
    while (true) {
        if (block.Length == 0 && (!LinkInterface->Read(&block, 1, timeoutMs) || block.Length == 0)) break;
        const HINCOMING_RECOGNISER::Step step = recogniser.Feed(block.Buffer[0]);
        switch (step) {
        case HINCOMING_RECOGNISER::Step::Data:
            // The rest of the block belongs with it: ordinary data is handed on unchanged.
            data.Append(&block);
            block.Copy("");
            break;
        case HINCOMING_RECOGNISER::Step::Taken: block.Remove(0, 1); break;
        case HINCOMING_RECOGNISER::Step::PushedImage:
        case HINCOMING_RECOGNISER::Step::PushedJpeg:
            block.Remove(0, 1);
            // What the block still holds is the start of the image itself.
            PushedBacklog.Copy(&block);
            block.Copy("");
            if (step == HINCOMING_RECOGNISER::Step::PushedJpeg)
                ReceivePushedJpeg();
            else
                ReceivePushedImage(recogniser.Depth(), recogniser.Coded());
            // Whatever the receiver left of it is data.
            data.Append(&PushedBacklog);
            PushedBacklog.Copy("");
            break;
        case HINCOMING_RECOGNISER::Step::TaggedCommand: {
            block.Remove(0, 1);
            HSTRING bytes(block.Length + 2, true);
            bytes.AppendChar(wire::SYN);
            bytes.AppendChar(wire::frame::Tagged);
            bytes.Append(&block);
            block.Copy("");
            if (TagDispatcher) TagDispatcher->Dispatch(text, {bytes.Buffer, bytes.Length});
            break;
        }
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

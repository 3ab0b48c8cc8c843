#include "devcomm/HModem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "devcomm/HComm.h"
#include "devcomm/HCommandHandler.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "strings/Crc16.h"
#include "strings/HString.h"

namespace {

// One block with its frame, an answer, or a piece of drained input.
constexpr unsigned kWorkBytes = 1100;
constexpr unsigned kStopReadMs = 400;
constexpr unsigned kEndSleepMs = 400;
constexpr unsigned kDrainPieceMs = 1;
constexpr unsigned kMaximumStartRequests = 3;
constexpr unsigned kResynchronisations = 4;
constexpr unsigned kLeadPieceBytes = 1024;

// A retry text, formatted once and handed to RetryWarning as often as needed.
class RetryText {
public:
    void Set(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(Text, sizeof Text, format, args);
        va_end(args);
    }
    const char* Get() const { return Text; }

private:
    char Text[160] = "";
};

unsigned SubtractToZero(unsigned value, unsigned amount) { return value > amount ? value - amount : 0; }

void PutShort(unsigned char* at, unsigned value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void PutItem(unsigned char* at, unsigned tag, uint32_t value)
{
    PutShort(at, tag);
    PutShort(at + 2, 4);
    for (int i = 0; i < 4; ++i)
        at[4 + i] = static_cast<unsigned char>(value >> (8 * i));
}

struct HeaderItems {
    uint32_t announced = 0;
    uint32_t uncompressed = 0;
    uint32_t method = 0;
    uint32_t options = 0;
};

// Items lie in the first 128 bytes. A value is read as a little-endian number
// of at most four bytes, never past the items; longer items are skipped by
// their length.
HeaderItems ReadHeaderItems(const unsigned char* block)
{
    HeaderItems items{};
    unsigned position = 0;
    while (position + 4 <= wire::hmodem::HeaderItemBytes) {
        const unsigned tag = block[position] | (block[position + 1] << 8);
        const unsigned length = block[position + 2] | (block[position + 3] << 8);
        const unsigned start = position + 4;
        const unsigned inside = std::min({length, 4u, wire::hmodem::HeaderItemBytes - start});
        uint32_t value = 0;
        for (unsigned i = 0; i < inside; ++i)
            value |= uint32_t(block[start + i]) << (8 * i);
        switch (tag) {
        case wire::hmodem::TagPaddedTotal: items.announced = value; break;
        case wire::hmodem::TagUncompressedLength: items.uncompressed = value; break;
        case wire::hmodem::TagMethod: items.method = value; break;
        case wire::hmodem::TagOptions: items.options = value; break;
        default: break;
        }
        position = start + length;
    }
    return items;
}

unsigned ReceivedCrc(const unsigned char* two) { return (unsigned(two[0]) << 8) | two[1]; }

}  // namespace

HMODEM::HMODEM(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : Link(link), Status(status), Handler(handler)
{
    SetDefaults();
}

HMODEM::~HMODEM() = default;

void HMODEM::SetDefaults()
{
    Pipelining = true;
    PipeliningOffAfterError = false;
    SmallBlocksOnly = false;
    SmallBlocksOnLastRetry = false;
    ByteTimeoutMs = 200;
    RetryLimit = 3;
    StartWaitSeconds = 10;
    AnswerWaitSeconds = 6;
    CompletionWaitSeconds = 60;
}

unsigned int HMODEM::PaddedTotal(unsigned int length, bool smallBlocksOnly)
{
    const uint64_t n = length;
    uint64_t padded;
    if (smallBlocksOnly) {
        padded = (n + wire::hmodem::SmallBlock - 1) / wire::hmodem::SmallBlock * wire::hmodem::SmallBlock;
    } else {
        const uint64_t r = n % wire::hmodem::LargeBlock;
        if (r == 0 || r == wire::hmodem::SmallBlock)
            padded = n;
        else if (r < wire::hmodem::SmallBlock)
            padded = n - r + wire::hmodem::SmallBlock;
        else
            padded = n - r + wire::hmodem::LargeBlock;
    }
    return padded > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(padded);
}

// Link helpers -----------------------------------------------------------------

bool HMODEM::ReadBytes(HSTRING* into, unsigned int count, unsigned int timeoutMs)
{
    into->Length = 0;
    if (!Link->Read(into, count, timeoutMs)) {
        into->Length = 0;
        LinkLost = true;
    }
    if (into->Length > count) into->Length = count;
    if (into->Length > 0 && Status) Status->ReceivedProtocolCharacters(into);
    return into->Length > 0;
}

bool HMODEM::ReadByte(unsigned int timeoutMs, unsigned char* byte)
{
    HSTRING one(4, false);
    if (!ReadBytes(&one, 1, timeoutMs)) return false;
    *byte = one.Buffer[0];
    return true;
}

bool HMODEM::WriteByte(unsigned char byte) { return Link->Write(static_cast<int>(byte)); }

bool HMODEM::WriteBytes(const unsigned char* bytes, unsigned int length)
{
    HSTRING view(bytes, length, false, true, true);
    return Link->Write(&view, 0, static_cast<int>(length), false);
}

void HMODEM::Drain(unsigned int pieceBytes, unsigned int timeoutMs)
{
    HSTRING piece(kWorkBytes, false);
    while (ReadBytes(&piece, pieceBytes, timeoutMs)) {
    }
}

void HMODEM::Warn(const char* text)
{
    if (!Status || !text[0]) return;
    HSTRING message(text, false, true);
    Status->RetryWarning(&message);
}

void HMODEM::GiveUp()
{
    unsigned char ignored;
    WriteByte(wire::ESC);
    ReadByte(ByteTimeoutMs, &ignored);
    WriteByte(wire::ESC);
}

// Sender -------------------------------------------------------------------------

void HMODEM::Abort()
{
    unsigned char ignored;
    Link->FlushReadBuffer();
    Link->FlushWriteBuffer();
    while (ReadByte(kStopReadMs, &ignored)) {
    }
    ReadByte(kStopReadMs, &ignored);
    GiveUp();
}

int HMODEM::WaitForResponse(unsigned int seconds, unsigned int total)
{
    int code = 0;
    Link->ZeroElapsedTime();
    do {
        unsigned char byte;
        if (ReadByte(ByteTimeoutMs, &byte)) {
            if (byte == wire::ACK) {
                code = wire::hmodem::ResponseAck;
            } else if (byte == wire::NAK) {
                Link->FlushWriteBuffer();
                code = wire::hmodem::ResponseNak;
            } else if (byte == wire::ESC) {
                Link->FlushWriteBuffer();
                code = wire::hmodem::ResultEscaped;
            }
        }
        // The wait counts from the moment the last queued byte has left.
        if (Link->BytesInWriteBuffer() != 0) Link->ZeroElapsedTime();
        if (Status && !Status->MayContinue(0, total)) {
            Abort();
            code = wire::hmodem::ResultStopped;
        }
    } while (code == 0 && !LinkLost && Link->ElapsedTime() < seconds);
    if (Link->ElapsedTime() >= seconds || (code == 0 && LinkLost)) code = wire::hmodem::ResponseTimeout;
    return code;
}

int HMODEM::Send(HSTRING* data, HSTRING* leadIn, bool waitForCompletion, bool useHeader, int method)
{
    if (!data) return wire::hmodem::ResultNoData;
    return Send(data->Buffer, data->Length, leadIn, waitForCompletion, useHeader, method);
}

int HMODEM::Send(const unsigned char* data, unsigned int length, HSTRING* leadIn, bool waitForCompletion,
                 bool useHeader, int method)
{
    const unsigned char* leadBytes = leadIn ? leadIn->Buffer : nullptr;
    const unsigned leadLength = leadIn ? leadIn->Length : 0;
    return TransmitBlocks(data, length, leadBytes, leadLength, waitForCompletion, useHeader, method);
}

// The sender's transfer: what goes into the blocks, and where the blocks and
// their answers stand.
struct HMODEM::Outgoing {
    const unsigned char* data;  // the caller's bytes, counted by the header's uncompressed length
    unsigned length;
    const unsigned char* bytes;  // what goes into the blocks: data or a shorter compressed copy
    unsigned count;
    int method;
    bool smallOnly;
    // A receiver that takes no header gets the data uncompressed, in the plain
    // mode: no pipelining, and after an error the sender waits for it instead
    // of sending the recovery byte.
    bool plain;
    unsigned padded = 0;
    int result = wire::hmodem::ResultSuccess;
    // The data phase: firstUnanswered is the first unanswered block, next the
    // next to write; the sender runs at most one block ahead of the answers,
    // and it counts answers, not block numbers.
    bool pipelining = false;
    unsigned next = 1, firstUnanswered = 1;
    unsigned writeOffset = 0, answeredOffset = 0;
    unsigned toWrite = 0, unanswered = 0;
    unsigned retries = 0, blockSize = 0;
    bool receiverEnded = false, stopped = false;
    RetryText text{};
    unsigned char block[3 + wire::hmodem::LargeBlock + 2]{};

    void TakeBackUncompressed()
    {
        bytes = data;
        count = length;
        method = 0;
    }
};

int HMODEM::TransmitBlocks(const unsigned char* data, unsigned int length, const unsigned char* leadIn,
                           unsigned int leadInLength, bool waitForCompletion, bool useHeader, int method)
{
    if (!data) return wire::hmodem::ResultNoData;
    if (method > wire::hmodem::MaximumMethod) return wire::hmodem::ResultBadMethod;
    if (!Link) return wire::hmodem::ResultNoData;
    LinkLost = false;

    HSTRING copy(kWorkBytes, true);
    Outgoing out{.data = data,
                 .length = length,
                 .bytes = data,
                 .count = length,
                 .method = method,
                 .smallOnly = SmallBlocksOnly,
                 .plain = !useHeader};
    if (method != 0) {
        if (useHeader && copy.Copy(data, length) && CompressString(&copy, method) && copy.Length < length) {
            out.bytes = copy.Buffer;
            out.count = copy.Length;
        } else {
            out.method = 0;
        }
    }

    if (Handler) Handler->WakeupDevice();
    Link->FlushReadBuffer();
    if (leadIn && leadInLength > 0) WriteBytes(leadIn, leadInLength);
    if (const std::optional<int> ended = AwaitStart(length)) return *ended;
    if (Status) Status->DownloadStartingHandler();
    out.padded = PaddedTotal(out.count, out.smallOnly);
    if (useHeader && !OfferHeader(out)) return wire::hmodem::ResultEscaped;
    if (out.count == 0) return out.result;
    if (!SendData(out)) return out.result;
    return SendEnd(out, waitForCompletion);
}

// <- 'C' within StartWaitSeconds; the transfer's result when it ends here.
std::optional<int> HMODEM::AwaitStart(unsigned int total)
{
    auto end = [this](int result) {
        Link->FlushWriteBuffer();
        Link->HCommSleep(kEndSleepMs);
        return result;
    };
    Link->ZeroElapsedTime();
    // Inside a line the device sent before it started receiving (a scan): a
    // 'C' there is the line's, not the start. A line end or a pause ends it.
    bool inLine = false;
    while (!LinkLost && Link->ElapsedTime() < StartWaitSeconds) {
        unsigned char byte;
        if (ReadByte(ByteTimeoutMs, &byte)) {
            if (byte == wire::ESC) return end(wire::hmodem::ResultEscaped);
            if (byte == wire::hmodem::Start && !inLine) return std::nullopt;
            inLine = byte != wire::CR && byte != wire::LF;
        } else {
            inLine = false;
        }
        if (Status && !Status->MayContinue(0, total)) {
            Abort();
            return end(wire::hmodem::ResultStopped);
        }
    }
    return end(wire::hmodem::ResultNoStart);
}

// 0x00 ->, <- ACK, header(128) CRC(2) ->, <- ACK; a refusal of either sends
// the data plain. False when the receiver escaped.
bool HMODEM::OfferHeader(Outgoing& out)
{
    Link->FlushReadBuffer();
    WriteByte(wire::hmodem::LeadByte);
    int answer = WaitForResponse(AnswerWaitSeconds, out.padded);
    if (answer == wire::hmodem::ResultEscaped) return false;
    if (answer == wire::hmodem::ResponseAck) {
        unsigned char header[wire::hmodem::HeaderBlockBytes] = {};
        PutItem(header, wire::hmodem::TagPaddedTotal, out.padded);
        PutItem(header + 8, wire::hmodem::TagUncompressedLength, out.length);
        PutItem(header + 16, wire::hmodem::TagMethod, static_cast<uint32_t>(out.method));
        PutItem(header + 24, wire::hmodem::TagOptions, 1);
        const unsigned crc = CalculateCrc16(header, wire::hmodem::HeaderItemBytes);
        header[128] = static_cast<unsigned char>(crc >> 8);
        header[129] = static_cast<unsigned char>(crc);
        Link->FlushReadBuffer();
        WriteBytes(header, sizeof header);
        answer = WaitForResponse(AnswerWaitSeconds, out.padded);
        if (answer == wire::hmodem::ResultEscaped) return false;
        if (answer == wire::hmodem::ResponseAck) return true;
        out.TakeBackUncompressed();
        out.padded = PaddedTotal(out.count, out.smallOnly);
        Link->FlushWriteBuffer();
        Link->HCommSleep(kEndSleepMs);
        out.result = wire::hmodem::ResultHeaderRefused;
    } else {
        out.TakeBackUncompressed();
        out.padded = PaddedTotal(out.count, out.smallOnly);
        unsigned char ignored;
        while (ReadByte(ByteTimeoutMs, &ignored)) {
        }
    }
    out.plain = true;
    return true;
}

// SOH|STX n ~n data CRC ->, <- ACK|NAK, one block ahead when pipelining.
// False when the transfer ended before every block was answered.
bool HMODEM::SendData(Outgoing& out)
{
    out.pipelining = Pipelining && !out.plain;
    out.toWrite = out.unanswered = out.count;
    for (;;) {
        if (out.receiverEnded || out.stopped) break;
        if (out.toWrite != 0) WriteBlock(out);
        if (Status && !Status->MayContinue(0, out.padded)) {
            StopSending(out);
            break;
        }
        if (out.next <= out.firstUnanswered && out.pipelining && out.retries == 0 && out.toWrite != 0) {
            out.toWrite = SubtractToZero(out.toWrite, out.blockSize);
            ++out.next;
            out.writeOffset += out.blockSize;
            continue;
        }
        const int answer = WaitForResponse(AnswerWaitSeconds, out.padded);
        if (answer == wire::hmodem::ResponseAck) {
            if (!TakeAck(out)) break;
            continue;
        }
        if (!CountFailure(out, answer) || !Resynchronise(out)) break;
    }
    return !out.stopped && !out.receiverEnded && out.unanswered == 0;
}

// The next block from writeOffset, its tail zero-filled.
void HMODEM::WriteBlock(Outgoing& out)
{
    if (out.toWrite <= wire::hmodem::SmallBlock || out.smallOnly) {
        out.blockSize = wire::hmodem::SmallBlock;
        out.toWrite = std::max(out.toWrite, wire::hmodem::SmallBlock);
    } else {
        out.blockSize = wire::hmodem::LargeBlock;
        out.toWrite = std::max(out.toWrite, wire::hmodem::LargeBlock);
    }
    unsigned char* block = out.block;
    const unsigned size = out.blockSize;
    const unsigned number = out.next & 0xFF;
    block[0] = size == wire::hmodem::SmallBlock ? wire::SOH : wire::STX;
    block[1] = static_cast<unsigned char>(number);
    block[2] = static_cast<unsigned char>(255 - number);
    const unsigned available = out.writeOffset < out.count ? out.count - out.writeOffset : 0;
    const unsigned used = std::min(available, size);
    if (used > 0) std::memcpy(block + 3, out.bytes + out.writeOffset, used);
    std::memset(block + 3 + used, 0, size - used);
    const unsigned crc = CalculateCrc16(block + 3, static_cast<int>(size));
    block[3 + size] = static_cast<unsigned char>(crc >> 8);
    block[4 + size] = static_cast<unsigned char>(crc);
    WriteBytes(block, size + 5);
}

// <- ACK: the first unanswered block is through. False when every block is,
// or the user stopped.
bool HMODEM::TakeAck(Outgoing& out)
{
    const unsigned step = out.smallOnly ? wire::hmodem::SmallBlock : wire::hmodem::LargeBlock;
    out.unanswered = SubtractToZero(out.unanswered, step);
    ++out.firstUnanswered;
    if (out.next <= out.firstUnanswered) {
        out.toWrite = SubtractToZero(out.toWrite, out.blockSize);
        ++out.next;
        out.answeredOffset += step;
        out.writeOffset += out.blockSize;
    }
    out.retries = 0;
    out.result = wire::hmodem::ResultSuccess;
    if (Status && !Status->MayContinue(out.blockSize, out.padded)) {
        StopSending(out);
        return false;
    }
    return out.unanswered != 0;
}

// <- NAK, ESC or nothing: a retry, or the end of the transfer (false).
bool HMODEM::CountFailure(Outgoing& out, int answer)
{
    if (answer == wire::hmodem::ResponseNak) {
        ++out.retries;
        out.text.Set("Receiver NAKed; retry #%d\r\n", out.retries);
        out.result = wire::hmodem::ResultNaked;
        return true;
    }
    if (answer == wire::hmodem::ResultEscaped) {
        // The receiver has given up; nothing it would still answer.
        out.result = wire::hmodem::ResultEscaped;
        out.receiverEnded = true;
        return false;
    }
    if (answer == wire::hmodem::ResultStopped) {
        out.result = wire::hmodem::ResultStopped;
        out.stopped = true;
        return false;
    }
    if (LinkLost) {
        // No line to retry on: given up as after a silent receiver, at once.
        out.result = wire::hmodem::ResultTimeout;
        out.stopped = true;
        return false;
    }
    ++out.retries;
    out.text.Set("Receiver is unresponsive; retry #%d\r\n", out.retries);
    out.result = wire::hmodem::ResultTimeout;
    Link->FlushWriteBuffer();
    return true;
}

// 0x03 ->, <- ACK: back to the first unanswered block (plain: the receiver's
// own answer is awaited). False when the transfer ends here.
bool HMODEM::Resynchronise(Outgoing& out)
{
    if (PipeliningOffAfterError) out.pipelining = false;
    out.next = out.firstUnanswered;
    out.toWrite = out.unanswered;
    out.writeOffset = out.answeredOffset;
    Warn(out.text.Get());
    if (out.retries >= RetryLimit) {
        GiveUp();
        out.stopped = true;
        return false;
    }
    if (SmallBlocksOnLastRetry && !out.smallOnly && out.retries + 1 >= RetryLimit) {
        out.smallOnly = true;
        if (out.retries > 1) --out.retries;
    }
    int last = 0;
    for (unsigned attempt = 0; attempt < kResynchronisations; ++attempt) {
        if (!out.plain) {
            Link->FlushReadBuffer();
            WriteByte(wire::hmodem::Recovery);
        }
        last = WaitForResponse(AnswerWaitSeconds, out.padded);
        if (last == wire::hmodem::ResponseAck || last == wire::hmodem::ResultStopped) break;
        if (out.plain ? (last == wire::hmodem::ResultEscaped || last == wire::hmodem::ResponseNak)
                      : (last == wire::hmodem::ResultEscaped || last == wire::hmodem::ResponseTimeout))
            break;
    }
    if (last == wire::hmodem::ResultStopped) {
        out.result = wire::hmodem::ResultStopped;
        out.stopped = true;
        return false;
    }
    if (last != wire::hmodem::ResponseAck && last != wire::hmodem::ResponseNak) {
        GiveUp();
        out.stopped = true;
        return false;
    }
    return out.unanswered != 0;
}

void HMODEM::StopSending(Outgoing& out)
{
    Abort();
    out.result = wire::hmodem::ResultStopped;
    out.stopped = true;
}

// EOT ->, <- ACK (EOT again after a NAK), then <- ACK of the receiver's
// completion when waited for.
int HMODEM::SendEnd(Outgoing& out, bool waitForCompletion)
{
    const unsigned endWait = waitForCompletion ? CompletionWaitSeconds : AnswerWaitSeconds;
    WriteByte(wire::EOT);
    if (Status) Status->SetProgressLevel(static_cast<int>(out.padded));
    int answer = WaitForResponse(endWait, out.padded);
    if (answer == wire::hmodem::ResponseNak) {
        WriteByte(wire::EOT);
        answer = WaitForResponse(endWait, out.padded);
    }
    if (Status) Status->DownloadFinishHandler();
    if (answer != wire::hmodem::ResponseAck) {
        Link->FlushWriteBuffer();
        return wire::hmodem::ResultTimeout;
    }
    if (!waitForCompletion) return wire::hmodem::ResultSuccess;
    if (WaitForResponse(CompletionWaitSeconds, out.padded) == wire::hmodem::ResponseAck)
        return wire::hmodem::ResultSuccess;
    Link->FlushWriteBuffer();
    return wire::hmodem::ResultNotConfirmed;
}

// Receiver -----------------------------------------------------------------------

// The receiver's transfer: the header's items and where the blocks stand.
struct HMODEM::Incoming {
    HSTRING* data;
    unsigned maximum;  // data's room, raised when a growing string makes more
    unsigned callerMaximum;
    HeaderItems items{};
    bool lengthKnown = false;  // a header was accepted far enough to read its items
    unsigned char held = 0;    // the byte that answered the start, read again by the data phase
    bool haveHeld = true;
    int result = wire::hmodem::ResultSuccess;
    bool finished = false, stopped = false;
    RetryText text{};
    HSTRING work{kWorkBytes, false};
    HSTRING piece{kWorkBytes, false};
    unsigned expected = 1;
    unsigned retries = 0, accepted = 0;
    unsigned lastSize = 0, sizeBefore = 0;  // the last two accepted blocks, 0 when not held
};

int HMODEM::Receive(HSTRING* data, unsigned int maximum)
{
    if (!data || !Link) return wire::hmodem::ResultNoData;
    return ReceiveBlocks(data, maximum);
}

int HMODEM::ReceiveBlocks(HSTRING* data, unsigned int maximum)
{
    AnnouncedLength = 0;
    LinkLost = false;
    data->Length = 0;
    if (data->Buffer && data->MaximumSize() > 0) data->Buffer[0] = 0;
    Incoming in{.data = data, .maximum = std::min(maximum, data->MaximumSize()), .callerMaximum = maximum};
    if (const std::optional<int> ended = RequestStart(in)) return *ended;
    if (in.held == wire::hmodem::LeadByte) {
        in.haveHeld = false;
        if (const std::optional<int> ended = ReceiveHeader(in)) return *ended;
    }
    ReceiveData(in);
    if (in.stopped) in.result = wire::hmodem::ResultStopped;
    return Restore(in);
}

// 'C' ->, <- SOH|STX|0x00, at most kMaximumStartRequests times (<- EOT: no
// data, ACK ->); the transfer's result when it ends here.
std::optional<int> HMODEM::RequestStart(Incoming& in)
{
    for (unsigned failed = 0;;) {
        WriteByte(wire::hmodem::Start);
        unsigned char byte;
        if (ReadByte(ByteTimeoutMs, &byte)) {
            if (byte == wire::EOT) {
                WriteByte(wire::ACK);
                return wire::hmodem::ResultSuccess;
            }
            if (byte == wire::ESC) return wire::hmodem::ResultEscaped;
            if (byte == wire::SOH || byte == wire::STX || byte == wire::hmodem::LeadByte) {
                in.held = byte;
                return std::nullopt;
            }
        }
        if (++failed >= kMaximumStartRequests) {
            WriteByte(wire::ESC);
            return wire::hmodem::ResultBadBlockStart;
        }
    }
}

// ACK ->, <- header(128) CRC(2), ACK -> (NAK: the sender goes on plain,
// uncompressed); the transfer's result when it ends here.
std::optional<int> HMODEM::ReceiveHeader(Incoming& in)
{
    WriteByte(wire::ACK);
    if (!ReadWork(in, wire::hmodem::HeaderBlockBytes)) {
        Drain(kLeadPieceBytes, ByteTimeoutMs);
        WriteByte(wire::ESC);
        in.stopped = true;
        return std::nullopt;
    }
    if (in.work.Length < wire::hmodem::HeaderBlockBytes) {
        in.text.Set("Failed to read full header : bytes read = %d\r\n", int(in.work.Length));
        Warn(in.text.Get());
        in.result = wire::hmodem::ResultShortData;
        Drain(kLeadPieceBytes, ByteTimeoutMs);
        WriteByte(wire::NAK);
        return std::nullopt;
    }
    const unsigned sent = ReceivedCrc(in.work.Buffer + wire::hmodem::HeaderItemBytes);
    const unsigned computed = CalculateCrc16(in.work.Buffer, wire::hmodem::HeaderItemBytes);
    if (sent != computed) {
        in.text.Set("CRC mismatch (%X sent vs. %X) on header block\r\n", sent, computed);
        Warn(in.text.Get());
        in.result = wire::hmodem::ResultBadCrc;
        WriteByte(wire::NAK);
        return std::nullopt;
    }
    in.items = ReadHeaderItems(in.work.Buffer);
    in.lengthKnown = true;
    AnnouncedLength = in.items.announced;
    if ((in.items.announced > in.maximum || in.items.uncompressed > in.maximum) && !MakeRoom(in)) {
        WriteByte(wire::ESC);
        return wire::hmodem::ResultTooLarge;
    }
    if (in.items.method <= unsigned(wire::hmodem::MaximumMethod)) {
        WriteByte(wire::ACK);
    } else {
        AnnouncedLength = std::max(AnnouncedLength, in.items.uncompressed);
        in.text.Set("Compression mode %d not recognized by receiver\r\n", int(in.items.method));
        Warn(in.text.Get());
        in.items.method = 0;
        in.result = wire::hmodem::ResultBadMethod;
        WriteByte(wire::NAK);
    }
    return std::nullopt;
}

// A growing string makes room for what the header announces, but never
// beyond the caller's maximum. False, warned, when there is none.
bool HMODEM::MakeRoom(Incoming& in)
{
    const unsigned need = std::max(in.items.announced, in.items.uncompressed);
    const uint64_t room = std::min<uint64_t>(uint64_t(need) + 1024, in.callerMaximum);
    if (need <= in.callerMaximum && in.data->AutoResize(static_cast<unsigned>(room)) &&
        in.data->MaximumSize() >= room) {
        in.maximum = static_cast<unsigned>(room);
        return true;
    }
    const unsigned limit = need <= in.callerMaximum ? in.maximum : in.callerMaximum;
    in.text.Set("%d bytes of decompressed data too large for %d byte buffer\r\n", int(need), int(limit));
    Warn(in.text.Get());
    return false;
}

// <- SOH|STX n ~n data CRC, ACK|NAK ->, until <- EOT, ACK -> (options bit 0:
// NAK -> first, <- EOT again), ESC, or RetryLimit failures of one block.
void HMODEM::ReceiveData(Incoming& in)
{
    while (!in.finished && !in.stopped) {
        // A side that stops says so, so the sender does not write into the void.
        if (!MayGoOn(0)) {
            StopReceiving(in);
            break;
        }
        unsigned char byte = in.held;
        const bool got = in.haveHeld || ReadByte(ByteTimeoutMs, &byte);
        in.haveHeld = false;
        const unsigned wireExpected = in.expected & 0xFF;

        if (!got && in.lengthKnown && in.accepted == 0 && in.items.announced == 0 && in.items.uncompressed == 0 &&
            in.result == wire::hmodem::ResultSuccess) {
            // A header that announced nothing: the sender has no block to send.
            in.finished = true;
        } else if (!got) {
            ++in.retries;
            in.text.Set("Failed to read block size (%d bytes); retry #%d : block #%d\r\n", 0, in.retries, wireExpected);
            in.result = wire::hmodem::ResultNoBlockStart;
        } else if (byte == wire::EOT) {
            TakeEnd(in);
        } else if (byte == wire::ESC) {
            TakeEscape(in);
        } else if (byte == wire::hmodem::Recovery) {
            TakeRecovery(in);
        } else if (byte == wire::SOH || byte == wire::STX) {
            ReceiveBlock(in, byte == wire::SOH ? wire::hmodem::SmallBlock : wire::hmodem::LargeBlock);
        } else {
            ++in.retries;
            in.text.Set("Bad block size; retry #%d : block #%d\r\n", in.retries, wireExpected);
            in.result = wire::hmodem::ResultBadBlockStart;
        }

        if (in.retries != 0 && !in.finished && !in.stopped) {
            Warn(in.text.Get());
            Drain(kLeadPieceBytes, ByteTimeoutMs);
            if (in.retries >= RetryLimit) {
                WriteByte(wire::ESC);
                in.finished = true;
            } else {
                WriteByte(wire::NAK);
            }
        }
    }
}

// <- EOT, ACK ->; with options bit 0, NAK -> and <- EOT again first.
void HMODEM::TakeEnd(Incoming& in)
{
    if (in.items.options & 1) {
        Drain(kLeadPieceBytes, kDrainPieceMs);
        WriteByte(wire::NAK);
        unsigned char again;
        if (!ReadByte(2 * ByteTimeoutMs, &again) || again != wire::EOT) {
            ++in.retries;
            return;
        }
    }
    WriteByte(wire::ACK);
    in.result = wire::hmodem::ResultSuccess;
    in.finished = true;
}

// <- ESC, NAK ->, <- ESC again (or nothing): the sender gave up.
void HMODEM::TakeEscape(Incoming& in)
{
    Drain(kLeadPieceBytes, kDrainPieceMs);
    WriteByte(wire::NAK);
    unsigned char again;
    if (ReadByte(2 * ByteTimeoutMs, &again) && again != wire::ESC) {
        ++in.retries;  // the ESC was noise
    } else {
        in.result = wire::hmodem::ResultEscaped;
        in.finished = true;
    }
}

// <- 0x03, NAK ->, <- 0x03, ACK ->: the sender now repeats its first
// unanswered block.
void HMODEM::TakeRecovery(Incoming& in)
{
    in.text.Set("Received recovery byte; retry #%d : block #%d\r\n", in.retries, in.expected & 0xFF);
    Warn(in.text.Get());
    in.retries = 0;
    Drain(kLeadPieceBytes, kDrainPieceMs);
    WriteByte(wire::NAK);
    unsigned char again;
    if (ReadByte(2 * ByteTimeoutMs, &again) && again == wire::hmodem::Recovery)
        WriteByte(wire::ACK);
    else
        in.retries = 1;
}

// <- n ~n data(size) CRC(2) after SOH|STX: the block taken and ACKed, or
// counted as a retry.
void HMODEM::ReceiveBlock(Incoming& in, unsigned size)
{
    if (in.accepted >= in.maximum || uint64_t(in.accepted) + size > in.maximum) {
        WriteByte(wire::ESC);
        in.result = wire::hmodem::ResultTooLarge;
        in.finished = true;
        return;
    }
    if (!MayGoOn(0)) {
        StopReceiving(in);
        return;
    }
    unsigned char number;
    if (!ReadByte(ByteTimeoutMs, &number)) {
        ++in.retries;
        in.text.Set("Failed to read block number; retry #%d : block #%d\r\n", in.retries, in.expected & 0xFF);
        in.result = wire::hmodem::ResultNoBlockNumber;
        return;
    }
    if (!TakeBlockNumber(in, number)) return;
    const unsigned wireNumber = in.expected & 0xFF;
    unsigned char complement;
    if (!MayGoOn(0)) {
        StopReceiving(in);
        return;
    }
    if (!ReadByte(ByteTimeoutMs, &complement)) {
        ++in.retries;
        in.text.Set("Failed to read inverse block number; retry #%d : block #%d\r\n", in.retries, wireNumber);
        in.result = wire::hmodem::ResultNoComplement;
        return;
    }
    if (complement != 255 - wireNumber) {
        ++in.retries;
        in.text.Set("Bad inverse block number; retry #%d : block #%d\r\n", in.retries, wireNumber);
        in.result = wire::hmodem::ResultBadComplement;
        return;
    }
    if (!ReadWork(in, size)) {
        StopReceiving(in);
        return;
    }
    unsigned char crcBytes[2];
    unsigned crcCount = 0;
    if (in.work.Length == size) {
        if (ReadByte(ByteTimeoutMs, &crcBytes[0])) ++crcCount;
        if (ReadByte(ByteTimeoutMs, &crcBytes[crcCount])) ++crcCount;
    }
    if (in.work.Length < size) {
        ++in.retries;
        in.text.Set("Failed to read data packet; retry #%d : block #%d\r\n", in.retries, wireNumber);
        in.result = wire::hmodem::ResultShortData;
    } else if (crcCount < 2) {
        ++in.retries;
        in.text.Set("Failed to read CRC; retry #%d : block #%d\r\n", in.retries, wireNumber);
        in.result = wire::hmodem::ResultNoCrc;
    } else {
        TakeBlock(in, size, ReceivedCrc(crcBytes), wireNumber);
    }
}

// The block's number: the expected one, or one or two less when the sender
// repeats blocks whose ACK it lost, which are taken back (only blocks really
// held can be). False, counted as a retry, for any other.
bool HMODEM::TakeBlockNumber(Incoming& in, unsigned char number)
{
    const unsigned wireExpected = in.expected & 0xFF;
    unsigned back = 3;
    if (number == wireExpected)
        back = 0;
    else if (number == ((in.expected - 1) & 0xFF) && in.lastSize != 0)
        back = 1;
    else if (number == ((in.expected - 2) & 0xFF) && in.lastSize != 0 && in.sizeBefore != 0)
        back = 2;
    if (back == 3) {
        ++in.retries;
        in.text.Set("Bad block number %d; retry #%d : expecting block #%d\r\n", number, in.retries, wireExpected);
        in.result = wire::hmodem::ResultBadBlockNumber;
        return false;
    }
    if (back > 0) {
        in.text.Set("Lower block number %d; retry #%d : expecting block #%d\r\n", number, in.retries, wireExpected);
        Warn(in.text.Get());
        unsigned returned = in.lastSize + (back == 2 ? in.sizeBefore : 0);
        returned = std::min(returned, in.accepted);
        in.accepted -= returned;
        in.data->Length = SubtractToZero(in.data->Length, returned);
        in.data->Buffer[in.data->Length] = 0;
        in.expected -= back;
        in.lastSize = back == 2 ? 0 : in.sizeBefore;
        in.sizeBefore = 0;
        if (Status) Status->SetProgressLevel(static_cast<int>(in.accepted));
    }
    return true;
}

// A whole block with its CRC: appended and ACKed when the CRC holds.
void HMODEM::TakeBlock(Incoming& in, unsigned size, unsigned sentCrc, unsigned wireNumber)
{
    const unsigned computed = CalculateCrc16(in.work.Buffer, static_cast<int>(size));
    if (sentCrc != computed) {
        ++in.retries;
        in.text.Set("CRC mismatch (%X sent vs. %X); retry #%d : block # %d\r\n", sentCrc, computed, in.retries,
                    wireNumber);
        in.result = wire::hmodem::ResultBadCrc;
    } else if (!MayGoOn(size)) {
        StopReceiving(in);
    } else if (!in.data->Append(in.work.Buffer, size)) {
        WriteByte(wire::ESC);
        in.result = wire::hmodem::ResultTooLarge;
        in.finished = true;
    } else {
        in.sizeBefore = in.lastSize;
        in.lastSize = size;
        in.accepted += size;
        in.retries = 0;
        WriteByte(wire::ACK);
        ++in.expected;
    }
}

// Reads into work until it holds size bytes or a read brings nothing; false
// when the user stopped first.
bool HMODEM::ReadWork(Incoming& in, unsigned size)
{
    in.work.Length = 0;
    while (in.work.Length < size) {
        if (!MayGoOn(0)) return false;
        if (!ReadBytes(&in.piece, size - in.work.Length, ByteTimeoutMs)) break;
        in.work.Append(in.piece.Buffer, in.piece.Length);
    }
    return true;
}

bool HMODEM::MayGoOn(unsigned done) { return !Status || Status->MayContinue(done, AnnouncedLength); }

// A stop between the reads of a block: ESC, and the input goes.
void HMODEM::StopReceiving(Incoming& in)
{
    WriteByte(wire::ESC);
    Link->HCommSleep(kEndSleepMs);
    Link->FlushReadBuffer();
    in.stopped = true;
}

// Restore. Only a complete transfer is restored; the bytes of a failed one
// stay as they came. Without an accepted header the length is not known, so
// every received byte stays and the caller trims.
int HMODEM::Restore(Incoming& in)
{
    HSTRING* data = in.data;
    if (in.result == wire::hmodem::ResultSuccess && in.items.method != 0) {
        if (!DecompressString(data, static_cast<int>(in.items.method), true, static_cast<int>(in.items.uncompressed)))
            return wire::hmodem::ResultRestoreFailed;
    } else if (in.lengthKnown && in.items.method == 0 && data->Length > in.items.uncompressed) {
        data->Length = in.items.uncompressed;
        data->Buffer[data->Length] = 0;
    }
    return in.result;
}

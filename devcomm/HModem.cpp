#include "devcomm/HModem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "devcomm/HComm.h"
#include "devcomm/HCommandHandler.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "strings/Crc16.h"
#include "strings/HString.h"

namespace hm = wire::hmodem;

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
    HeaderItems items;
    unsigned position = 0;
    while (position + 4 <= hm::HeaderItemBytes) {
        const unsigned tag = block[position] | (block[position + 1] << 8);
        const unsigned length = block[position + 2] | (block[position + 3] << 8);
        const unsigned start = position + 4;
        const unsigned inside = std::min({length, 4u, hm::HeaderItemBytes - start});
        uint32_t value = 0;
        for (unsigned i = 0; i < inside; ++i)
            value |= uint32_t(block[start + i]) << (8 * i);
        switch (tag) {
        case hm::TagPaddedTotal: items.announced = value; break;
        case hm::TagUncompressedLength: items.uncompressed = value; break;
        case hm::TagMethod: items.method = value; break;
        case hm::TagOptions: items.options = value; break;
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
        padded = (n + hm::SmallBlock - 1) / hm::SmallBlock * hm::SmallBlock;
    } else {
        const uint64_t r = n % hm::LargeBlock;
        if (r == 0 || r == hm::SmallBlock)
            padded = n;
        else if (r < hm::SmallBlock)
            padded = n - r + hm::SmallBlock;
        else
            padded = n - r + hm::LargeBlock;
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
                code = hm::ResponseAck;
            } else if (byte == wire::NAK) {
                Link->FlushWriteBuffer();
                code = hm::ResponseNak;
            } else if (byte == wire::ESC) {
                Link->FlushWriteBuffer();
                code = hm::ResultEscaped;
            }
        }
        // The wait counts from the moment the last queued byte has left.
        if (Link->BytesInWriteBuffer() != 0) Link->ZeroElapsedTime();
        if (Status && !Status->MayContinue(0, total)) {
            Abort();
            code = hm::ResultStopped;
        }
    } while (code == 0 && !LinkLost && Link->ElapsedTime() < seconds);
    if (Link->ElapsedTime() >= seconds || (code == 0 && LinkLost)) code = hm::ResponseTimeout;
    return code;
}

int HMODEM::Send(HSTRING* data, HSTRING* leadIn, bool waitForCompletion, bool useHeader, int method)
{
    if (!data) return hm::ResultNoData;
    return Send(data->Buffer, data->Length, leadIn, waitForCompletion, useHeader, method);
}

int HMODEM::Send(const unsigned char* data, unsigned int length, HSTRING* leadIn, bool waitForCompletion,
                 bool useHeader, int method)
{
    const unsigned char* leadBytes = leadIn ? leadIn->Buffer : nullptr;
    const unsigned leadLength = leadIn ? leadIn->Length : 0;
    return TransmitBlocks(data, length, leadBytes, leadLength, waitForCompletion, useHeader, method);
}

int HMODEM::TransmitBlocks(const unsigned char* data, unsigned int length, const unsigned char* leadIn,
                           unsigned int leadInLength, bool waitForCompletion, bool useHeader, int method)
{
    if (!data) return hm::ResultNoData;
    if (method > hm::MaximumMethod) return hm::ResultBadMethod;
    if (!Link) return hm::ResultNoData;
    LinkLost = false;

    // What goes into the blocks: the caller's bytes, or a shorter compressed copy.
    HSTRING copy(kWorkBytes, true);
    const unsigned char* bytes = data;
    unsigned count = length;
    if (method != 0) {
        bool compressed = false;
        if (useHeader && copy.Copy(data, length) && CompressString(&copy, method) && copy.Length < length) {
            compressed = true;
            bytes = copy.Buffer;
            count = copy.Length;
        }
        if (!compressed) method = 0;
    }
    auto takeBackUncompressed = [&] {
        bytes = data;
        count = length;
        method = 0;
    };

    if (Handler) Handler->WakeupDevice();
    Link->FlushReadBuffer();
    if (leadIn && leadInLength > 0) WriteBytes(leadIn, leadInLength);

    // The receiver's start byte.
    Link->ZeroElapsedTime();
    bool started = false;
    while (!LinkLost && Link->ElapsedTime() < StartWaitSeconds) {
        unsigned char byte;
        if (ReadByte(ByteTimeoutMs, &byte)) {
            if (byte == hm::Start) {
                started = true;
                break;
            }
            if (byte == wire::ESC) {
                Link->FlushWriteBuffer();
                Link->HCommSleep(kEndSleepMs);
                return hm::ResultEscaped;
            }
        }
        if (Status && !Status->MayContinue(0, length)) {
            Abort();
            Link->FlushWriteBuffer();
            Link->HCommSleep(kEndSleepMs);
            return hm::ResultStopped;
        }
    }
    if (!started) {
        Link->FlushWriteBuffer();
        Link->HCommSleep(kEndSleepMs);
        return hm::ResultNoStart;
    }

    if (Status) Status->DownloadStartingHandler();
    bool smallOnly = SmallBlocksOnly;
    unsigned padded = PaddedTotal(count, smallOnly);

    // The header, when the receiver takes one. A receiver that does not gets
    // the data uncompressed, in the plain mode: no pipelining, and after an
    // error the sender waits for it instead of sending the recovery byte.
    int result = hm::ResultSuccess;
    bool plain = !useHeader;
    if (useHeader) {
        Link->FlushReadBuffer();
        WriteByte(hm::LeadByte);
        int answer = WaitForResponse(AnswerWaitSeconds, padded);
        if (answer == hm::ResultEscaped) return hm::ResultEscaped;
        if (answer == hm::ResponseAck) {
            unsigned char header[hm::HeaderBlockBytes] = {};
            PutItem(header, hm::TagPaddedTotal, padded);
            PutItem(header + 8, hm::TagUncompressedLength, length);
            PutItem(header + 16, hm::TagMethod, static_cast<uint32_t>(method));
            PutItem(header + 24, hm::TagOptions, 1);
            const unsigned crc = CalculateCrc16(header, hm::HeaderItemBytes);
            header[128] = static_cast<unsigned char>(crc >> 8);
            header[129] = static_cast<unsigned char>(crc);
            Link->FlushReadBuffer();
            WriteBytes(header, sizeof header);
            answer = WaitForResponse(AnswerWaitSeconds, padded);
            if (answer == hm::ResultEscaped) return hm::ResultEscaped;
            if (answer != hm::ResponseAck) {
                if (method != 0) takeBackUncompressed();
                padded = PaddedTotal(count, smallOnly);
                Link->FlushWriteBuffer();
                Link->HCommSleep(kEndSleepMs);
                result = hm::ResultHeaderRefused;
                plain = true;
            }
        } else {
            if (method != 0) takeBackUncompressed();
            padded = PaddedTotal(count, smallOnly);
            unsigned char ignored;
            while (ReadByte(ByteTimeoutMs, &ignored)) {
            }
            plain = true;
        }
    }

    // Data phase. a is the first unanswered block, n the next to write; the
    // sender runs at most one block ahead of the answers, and it counts
    // answers, not block numbers.
    if (count == 0) return result;
    bool pipelining = Pipelining && !plain;
    unsigned next = 1, firstUnanswered = 1;
    unsigned writeOffset = 0, answeredOffset = 0;
    unsigned toWrite = count, unanswered = count;
    unsigned retries = 0, blockSize = 0;
    bool receiverEnded = false, stopped = false;
    RetryText text;
    unsigned char block[3 + hm::LargeBlock + 2];

    auto stop = [&] {
        Abort();
        result = hm::ResultStopped;
        stopped = true;
    };

    for (;;) {
        if (receiverEnded || stopped) break;
        if (toWrite != 0) {
            if (toWrite <= hm::SmallBlock || smallOnly) {
                blockSize = hm::SmallBlock;
                toWrite = std::max(toWrite, hm::SmallBlock);
            } else {
                blockSize = hm::LargeBlock;
                toWrite = std::max(toWrite, hm::LargeBlock);
            }
            const unsigned number = next & 0xFF;
            block[0] = blockSize == hm::SmallBlock ? wire::SOH : wire::STX;
            block[1] = static_cast<unsigned char>(number);
            block[2] = static_cast<unsigned char>(255 - number);
            const unsigned available = writeOffset < count ? count - writeOffset : 0;
            const unsigned used = std::min(available, blockSize);
            if (used > 0) std::memcpy(block + 3, bytes + writeOffset, used);
            std::memset(block + 3 + used, 0, blockSize - used);
            const unsigned crc = CalculateCrc16(block + 3, static_cast<int>(blockSize));
            block[3 + blockSize] = static_cast<unsigned char>(crc >> 8);
            block[4 + blockSize] = static_cast<unsigned char>(crc);
            WriteBytes(block, blockSize + 5);
        }
        if (Status && !Status->MayContinue(0, padded)) {
            stop();
            break;
        }
        if (next <= firstUnanswered && pipelining && retries == 0 && toWrite != 0) {
            toWrite = SubtractToZero(toWrite, blockSize);
            ++next;
            writeOffset += blockSize;
            continue;
        }

        const int answer = WaitForResponse(AnswerWaitSeconds, padded);
        const unsigned step = smallOnly ? hm::SmallBlock : hm::LargeBlock;
        if (answer == hm::ResponseAck) {
            unanswered = SubtractToZero(unanswered, step);
            ++firstUnanswered;
            if (next <= firstUnanswered) {
                toWrite = SubtractToZero(toWrite, blockSize);
                ++next;
                answeredOffset += step;
                writeOffset += blockSize;
            }
            retries = 0;
            result = hm::ResultSuccess;
            if (Status && !Status->MayContinue(blockSize, padded)) {
                stop();
                break;
            }
            if (unanswered == 0) break;
            continue;
        }
        if (answer == hm::ResponseNak) {
            ++retries;
            text.Set("Receiver NAKed; retry #%d\r\n", retries);
            result = hm::ResultNaked;
        } else if (answer == hm::ResultEscaped) {
            // The receiver has given up; nothing it would still answer.
            result = hm::ResultEscaped;
            receiverEnded = true;
            break;
        } else if (answer == hm::ResultStopped) {
            result = hm::ResultStopped;
            stopped = true;
            break;
        } else if (LinkLost) {
            // No line to retry on: given up as after a silent receiver, at once.
            result = hm::ResultTimeout;
            stopped = true;
            break;
        } else {
            ++retries;
            text.Set("Receiver is unresponsive; retry #%d\r\n", retries);
            result = hm::ResultTimeout;
            Link->FlushWriteBuffer();
        }

        // Retry: back to the first unanswered block.
        if (PipeliningOffAfterError) pipelining = false;
        next = firstUnanswered;
        toWrite = unanswered;
        writeOffset = answeredOffset;
        Warn(text.Get());
        if (retries >= RetryLimit) {
            GiveUp();
            stopped = true;
            break;
        }
        if (SmallBlocksOnLastRetry && !smallOnly && retries + 1 >= RetryLimit) {
            smallOnly = true;
            if (retries > 1) --retries;
        }
        int last = 0;
        for (unsigned attempt = 0; attempt < kResynchronisations; ++attempt) {
            if (!plain) {
                Link->FlushReadBuffer();
                WriteByte(hm::Recovery);
            }
            last = WaitForResponse(AnswerWaitSeconds, padded);
            if (last == hm::ResponseAck || last == hm::ResultStopped) break;
            if (plain ? (last == hm::ResultEscaped || last == hm::ResponseNak)
                      : (last == hm::ResultEscaped || last == hm::ResponseTimeout))
                break;
        }
        if (last == hm::ResultStopped) {
            result = hm::ResultStopped;
            stopped = true;
            break;
        }
        if (last != hm::ResponseAck && last != hm::ResponseNak) {
            GiveUp();
            stopped = true;
            break;
        }
        if (unanswered == 0) break;
    }
    if (stopped || receiverEnded || unanswered != 0) return result;

    // End of data: EOT, repeated once when the receiver NAKs the first.
    const unsigned endWait = waitForCompletion ? CompletionWaitSeconds : AnswerWaitSeconds;
    WriteByte(wire::EOT);
    if (Status) Status->SetProgressLevel(static_cast<int>(padded));
    int answer = WaitForResponse(endWait, padded);
    if (answer == hm::ResponseNak) {
        WriteByte(wire::EOT);
        answer = WaitForResponse(endWait, padded);
    }
    if (Status) Status->DownloadFinishHandler();
    if (answer != hm::ResponseAck) {
        Link->FlushWriteBuffer();
        return hm::ResultTimeout;
    }
    if (!waitForCompletion) return hm::ResultSuccess;
    if (WaitForResponse(CompletionWaitSeconds, padded) == hm::ResponseAck) return hm::ResultSuccess;
    Link->FlushWriteBuffer();
    return hm::ResultNotConfirmed;
}

// Receiver -----------------------------------------------------------------------

int HMODEM::Receive(HSTRING* data, unsigned int maximum)
{
    if (!data || !Link) return hm::ResultNoData;
    return ReceiveBlocks(data, maximum);
}

int HMODEM::ReceiveBlocks(HSTRING* data, unsigned int maximum)
{
    AnnouncedLength = 0;
    LinkLost = false;
    HeaderItems items;
    bool lengthKnown = false;  // a header was accepted far enough to read its items
    data->Length = 0;
    if (data->Buffer && data->MaximumSize() > 0) data->Buffer[0] = 0;
    const unsigned callerMaximum = maximum;
    maximum = std::min(maximum, data->MaximumSize());

    // Start: 'C' until the sender answers.
    unsigned char held = 0;
    for (unsigned failed = 0;;) {
        WriteByte(hm::Start);
        unsigned char byte;
        if (ReadByte(ByteTimeoutMs, &byte)) {
            if (byte == wire::EOT) {
                WriteByte(wire::ACK);
                return hm::ResultSuccess;
            }
            if (byte == wire::ESC) return hm::ResultEscaped;
            if (byte == wire::SOH || byte == wire::STX || byte == hm::LeadByte) {
                held = byte;
                break;
            }
        }
        if (++failed >= kMaximumStartRequests) {
            WriteByte(wire::ESC);
            return hm::ResultBadBlockStart;
        }
    }

    RetryText text;
    int result = hm::ResultSuccess;
    bool finished = false, stopped = false;
    bool haveHeld = true;
    HSTRING work(kWorkBytes, false);
    HSTRING piece(kWorkBytes, false);

    auto mayContinue = [&](unsigned done) { return !Status || Status->MayContinue(done, AnnouncedLength); };
    // A stop between the reads of a block: ESC, and the input goes.
    auto stopHere = [&] {
        WriteByte(wire::ESC);
        Link->HCommSleep(kEndSleepMs);
        Link->FlushReadBuffer();
        stopped = true;
    };

    if (held == hm::LeadByte) {
        haveHeld = false;
        WriteByte(wire::ACK);
        work.Length = 0;
        bool userStop = false;
        while (work.Length < hm::HeaderBlockBytes) {
            if (!mayContinue(0)) {
                userStop = true;
                break;
            }
            if (!ReadBytes(&piece, hm::HeaderBlockBytes - work.Length, ByteTimeoutMs)) break;
            work.Append(piece.Buffer, piece.Length);
        }
        if (userStop) {
            Drain(kLeadPieceBytes, ByteTimeoutMs);
            WriteByte(wire::ESC);
            stopped = true;
        } else if (work.Length < hm::HeaderBlockBytes) {
            text.Set("Failed to read full header : bytes read = %d\r\n", int(work.Length));
            Warn(text.Get());
            result = hm::ResultShortData;
            Drain(kLeadPieceBytes, ByteTimeoutMs);
            WriteByte(wire::NAK);
        } else {
            const unsigned sent = ReceivedCrc(work.Buffer + hm::HeaderItemBytes);
            const unsigned computed = CalculateCrc16(work.Buffer, hm::HeaderItemBytes);
            if (sent != computed) {
                text.Set("CRC mismatch (%X sent vs. %X) on header block\r\n", sent, computed);
                Warn(text.Get());
                result = hm::ResultBadCrc;
                WriteByte(wire::NAK);
            } else {
                items = ReadHeaderItems(work.Buffer);
                lengthKnown = true;
                AnnouncedLength = items.announced;
                if (items.announced > maximum || items.uncompressed > maximum) {
                    const unsigned need = std::max(items.announced, items.uncompressed);
                    const uint64_t room = std::min<uint64_t>(uint64_t(need) + 1024, callerMaximum);
                    // A growing string makes room, but never beyond the caller's maximum.
                    if (need <= callerMaximum && data->AutoResize(static_cast<unsigned>(room)) &&
                        data->MaximumSize() >= room) {
                        maximum = static_cast<unsigned>(room);
                    } else {
                        const unsigned limit = need <= callerMaximum ? maximum : callerMaximum;
                        text.Set("%d bytes of decompressed data too large for %d byte buffer\r\n", int(need),
                                 int(limit));
                        Warn(text.Get());
                        WriteByte(wire::ESC);
                        return hm::ResultTooLarge;
                    }
                }
                if (items.method <= unsigned(hm::MaximumMethod)) {
                    WriteByte(wire::ACK);
                } else {
                    AnnouncedLength = std::max(AnnouncedLength, items.uncompressed);
                    text.Set("Compression mode %d not recognized by receiver\r\n", int(items.method));
                    Warn(text.Get());
                    items.method = 0;
                    result = hm::ResultBadMethod;
                    WriteByte(wire::NAK);
                }
            }
        }
        // After a NAK the sender goes on in the plain mode, uncompressed.
    }

    // Data phase.
    unsigned expected = 1;
    unsigned retries = 0, accepted = 0;
    unsigned lastSize = 0, sizeBefore = 0;  // the last two accepted blocks, 0 when not held
    while (!finished && !stopped) {
        // A side that stops says so, so the sender does not write into the void.
        if (!mayContinue(0)) {
            stopHere();
            break;
        }
        unsigned char byte = held;
        const bool got = haveHeld || ReadByte(ByteTimeoutMs, &byte);
        haveHeld = false;
        const unsigned wireExpected = expected & 0xFF;

        if (!got && lengthKnown && accepted == 0 && items.announced == 0 && items.uncompressed == 0 &&
            result == hm::ResultSuccess) {
            // A header that announced nothing: the sender has no block to send.
            finished = true;
        } else if (!got) {
            ++retries;
            text.Set("Failed to read block size (%d bytes); retry #%d : block #%d\r\n", 0, retries, wireExpected);
            result = hm::ResultNoBlockStart;
        } else if (byte == wire::EOT) {
            if (items.options & 1) {
                Drain(kLeadPieceBytes, kDrainPieceMs);
                WriteByte(wire::NAK);
                unsigned char again;
                if (ReadByte(2 * ByteTimeoutMs, &again) && again == wire::EOT) {
                    WriteByte(wire::ACK);
                    result = hm::ResultSuccess;
                    finished = true;
                } else {
                    ++retries;
                }
            } else {
                WriteByte(wire::ACK);
                result = hm::ResultSuccess;
                finished = true;
            }
        } else if (byte == wire::ESC) {
            Drain(kLeadPieceBytes, kDrainPieceMs);
            WriteByte(wire::NAK);
            unsigned char again;
            if (ReadByte(2 * ByteTimeoutMs, &again) && again != wire::ESC) {
                ++retries;  // the ESC was noise
            } else {
                result = hm::ResultEscaped;
                finished = true;
            }
        } else if (byte == hm::Recovery) {
            text.Set("Received recovery byte; retry #%d : block #%d\r\n", retries, wireExpected);
            Warn(text.Get());
            retries = 0;
            Drain(kLeadPieceBytes, kDrainPieceMs);
            WriteByte(wire::NAK);
            unsigned char again;
            if (ReadByte(2 * ByteTimeoutMs, &again) && again == hm::Recovery)
                WriteByte(wire::ACK);  // the sender now repeats its first unanswered block
            else
                retries = 1;
        } else if (byte == wire::SOH || byte == wire::STX) {
            const unsigned size = byte == wire::SOH ? hm::SmallBlock : hm::LargeBlock;
            if (accepted >= maximum || uint64_t(accepted) + size > maximum) {
                WriteByte(wire::ESC);
                result = hm::ResultTooLarge;
                finished = true;
                break;
            }
            if (!mayContinue(0)) {
                stopHere();
                break;
            }
            unsigned char number;
            if (!ReadByte(ByteTimeoutMs, &number)) {
                ++retries;
                text.Set("Failed to read block number; retry #%d : block #%d\r\n", retries, wireExpected);
                result = hm::ResultNoBlockNumber;
            } else {
                // One or two less: the sender repeats blocks whose ACK it lost.
                // Only blocks really held can be taken back.
                unsigned back = 3;
                if (number == wireExpected)
                    back = 0;
                else if (number == ((expected - 1) & 0xFF) && lastSize != 0)
                    back = 1;
                else if (number == ((expected - 2) & 0xFF) && lastSize != 0 && sizeBefore != 0)
                    back = 2;
                if (back == 3) {
                    ++retries;
                    text.Set("Bad block number %d; retry #%d : expecting block #%d\r\n", number, retries, wireExpected);
                    result = hm::ResultBadBlockNumber;
                } else {
                    if (back > 0) {
                        text.Set("Lower block number %d; retry #%d : expecting block #%d\r\n", number, retries,
                                 wireExpected);
                        Warn(text.Get());
                        unsigned returned = lastSize + (back == 2 ? sizeBefore : 0);
                        returned = std::min(returned, accepted);
                        accepted -= returned;
                        data->Length = SubtractToZero(data->Length, returned);
                        data->Buffer[data->Length] = 0;
                        expected -= back;
                        lastSize = back == 2 ? 0 : sizeBefore;
                        sizeBefore = 0;
                        if (Status) Status->SetProgressLevel(static_cast<int>(accepted));
                    }
                    const unsigned wireNumber = expected & 0xFF;
                    unsigned char complement;
                    if (!mayContinue(0)) {
                        stopHere();
                        break;
                    }
                    if (!ReadByte(ByteTimeoutMs, &complement)) {
                        ++retries;
                        text.Set("Failed to read inverse block number; retry #%d : block #%d\r\n", retries, wireNumber);
                        result = hm::ResultNoComplement;
                    } else if (complement != 255 - wireNumber) {
                        ++retries;
                        text.Set("Bad inverse block number; retry #%d : block #%d\r\n", retries, wireNumber);
                        result = hm::ResultBadComplement;
                    } else {
                        work.Length = 0;
                        bool userStop = false;
                        while (work.Length < size) {
                            if (!mayContinue(0)) {
                                userStop = true;
                                break;
                            }
                            if (!ReadBytes(&piece, size - work.Length, ByteTimeoutMs)) break;
                            work.Append(piece.Buffer, piece.Length);
                        }
                        if (userStop) {
                            stopHere();
                            break;
                        }
                        unsigned char crcBytes[2];
                        unsigned crcCount = 0;
                        if (work.Length == size) {
                            if (ReadByte(ByteTimeoutMs, &crcBytes[0])) ++crcCount;
                            if (ReadByte(ByteTimeoutMs, &crcBytes[crcCount])) ++crcCount;
                        }
                        if (work.Length < size) {
                            ++retries;
                            text.Set("Failed to read data packet; retry #%d : block #%d\r\n", retries, wireNumber);
                            result = hm::ResultShortData;
                        } else if (crcCount < 2) {
                            ++retries;
                            text.Set("Failed to read CRC; retry #%d : block #%d\r\n", retries, wireNumber);
                            result = hm::ResultNoCrc;
                        } else {
                            const unsigned sent = ReceivedCrc(crcBytes);
                            const unsigned computed = CalculateCrc16(work.Buffer, static_cast<int>(size));
                            if (sent != computed) {
                                ++retries;
                                text.Set("CRC mismatch (%X sent vs. %X); retry #%d : block # %d\r\n", sent, computed,
                                         retries, wireNumber);
                                result = hm::ResultBadCrc;
                            } else if (!mayContinue(size)) {
                                stopHere();
                                break;
                            } else if (!data->Append(work.Buffer, size)) {
                                WriteByte(wire::ESC);
                                result = hm::ResultTooLarge;
                                finished = true;
                                break;
                            } else {
                                sizeBefore = lastSize;
                                lastSize = size;
                                accepted += size;
                                retries = 0;
                                WriteByte(wire::ACK);
                                ++expected;
                            }
                        }
                    }
                }
            }
        } else {
            ++retries;
            text.Set("Bad block size; retry #%d : block #%d\r\n", retries, wireExpected);
            result = hm::ResultBadBlockStart;
        }

        if (retries != 0 && !finished && !stopped) {
            Warn(text.Get());
            Drain(kLeadPieceBytes, ByteTimeoutMs);
            if (retries >= RetryLimit) {
                WriteByte(wire::ESC);
                finished = true;
            } else {
                WriteByte(wire::NAK);
            }
        }
    }
    if (stopped) result = hm::ResultStopped;

    // Restore. Only a complete transfer is restored; the bytes of a failed one
    // stay as they came. Without an accepted header the length is not known,
    // so every received byte stays and the caller trims.
    if (result == hm::ResultSuccess && items.method != 0) {
        if (!DecompressString(data, static_cast<int>(items.method), true, static_cast<int>(items.uncompressed)))
            return hm::ResultRestoreFailed;
    } else if (lengthKnown && items.method == 0 && data->Length > items.uncompressed) {
        data->Length = items.uncompressed;
        data->Buffer[data->Length] = 0;
    }
    return result;
}

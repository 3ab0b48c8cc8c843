/*
 * Both ends of a block transfer over a SimLine, with faults struck on purpose. Receive invites the
 * sender with Start bytes, takes an optional header, collects numbered blocks with a CRC until EOT
 * and then cuts or inflates them to the announced length. Send waits for Start, offers a header,
 * keeps up to two blocks unanswered and goes back to the oldest one after a failure. Both read
 * through m_input, which holds bytes already taken from the line, so what one step leaves over is
 * seen by the next unless it is drained.
 */
#include "tools/devsim/SimHModem.h"

#include <vector>
#include <zlib.h>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

using namespace std::chrono_literals;

constexpr auto kByteWait = 1000ms;  // a device is more patient than the host's 200 ms
constexpr auto kAnswerWait = 6000ms;
constexpr auto kStartWait = 10000ms;
constexpr unsigned kSilences = 10;  // receiving: NAKs for silence before giving up
constexpr unsigned kRetries = 6;    // sending: failed answers in a row before giving up
// Recovery bytes sent after one failed answer before the transfer is abandoned.
constexpr unsigned kResyncs = 4;

// Low byte first: Le(1024, 4) gives 00 04 00 00.
std::string Le(uint32_t value, unsigned width)
{
    std::string out;
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Stops at the end of bytes and after four bytes, so a wider item yields its low 32 bits and a cut
// one the part that is there.
uint32_t LeValue(const std::string& bytes, size_t at, size_t width)
{
    uint32_t v = 0;
    for (size_t i = 0; i < width && i < 4 && at + i < bytes.size(); ++i)
        v |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// High byte first, unlike the little-endian header items.
std::string CrcBytes(const std::string& bytes)
{
    uint16_t crc = SimHModem::Crc16(bytes);
    return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
}

}  // namespace

// CRC-16 with polynomial 0x1021, start value 0, top bit first. The single byte 01 enters as
// 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts it out and leaves 0x1021.
uint16_t SimHModem::Crc16(const std::string& bytes)
{
    uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// Method 7 uses Huffman coding alone, any other the default strategy. An empty result means
// failure, which Send answers by leaving the data uncompressed.
std::string SimHModem::Deflate(const std::string& data, int method)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, method == 7 ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

std::optional<std::string> SimHModem::Inflate(const std::string& stream, size_t expected)
{
    // The buffer has exactly the announced size; a stream that holds more cannot reach its end and
    // is rejected below.
    std::string out(expected, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&z, Z_FINISH);
    size_t produced = z.total_out;
    inflateEnd(&z);
    // The padding of the last block follows the stream; exactly the announced length comes out.
    if (result != Z_STREAM_END || produced != expected) return std::nullopt;
    return out;
}

std::optional<uint8_t> SimHModem::ReadByte(std::chrono::milliseconds timeout)
{
    // Asks the line only when nothing is buffered; one read may bring many bytes, and the rest
    // stay for later calls.
    if (m_input.empty()) m_input = m_line.Read(4096, timeout);
    if (m_input.empty()) return std::nullopt;
    uint8_t b = static_cast<uint8_t>(m_input[0]);
    m_input.erase(0, 1);
    return b;
}

// The timeout applies to each wait for more bytes, not to the whole count. A result shorter than
// count means the line fell silent, and the caller must check for that.
std::string SimHModem::ReadCount(size_t count, std::chrono::milliseconds timeout)
{
    std::string out;
    while (out.size() < count) {
        if (m_input.empty()) m_input = m_line.Read(4096, timeout);
        if (m_input.empty()) break;
        size_t take = std::min(count - out.size(), m_input.size());
        out += m_input.substr(0, take);
        m_input.erase(0, take);
    }
    return out;
}

std::optional<uint8_t> SimHModem::ReadAnswer(std::chrono::milliseconds timeout)
{
    // One deadline for the whole search: other bytes are skipped, but they do not extend the wait.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms) return std::nullopt;
        auto b = ReadByte(left);
        if (!b) return std::nullopt;
        if (*b == ::wire::ACK || *b == ::wire::NAK || *b == ::wire::ESC) return b;
    }
}

// Discards input until the line has been quiet for 50 ms, so that the tail of a damaged block is
// not read as the start of new ones.
void SimHModem::Drain()
{
    m_input.clear();
    while (!m_line.Read(4096, 50ms).empty()) {
    }
}

void SimHModem::Put(uint8_t byte) { m_line.Write(std::string(1, static_cast<char>(byte))); }

// Erasing uses the fault up: the same block sent again passes unharmed.
bool SimHModem::Strike(std::set<unsigned>& faults, unsigned block) { return faults.erase(block) > 0; }

// Receiving ------------------------------------------------------------------------

SimTransfer SimHModem::Receive(size_t maximum)
{
    SimTransfer t;
    std::optional<uint8_t> b;
    // Up to ten Start bytes, each followed by a wait of one second, so a silent line is given up
    // after about ten seconds.
    for (int i = 0; i < 10 && !b; ++i) {
        Put(::wire::hmodem::Start);
        b = ReadByte(kByteWait);
    }
    if (!b) {
        t.error = "no sender";
        return t;
    }

    uint32_t options = 0;
    // The header is optional. Any other first byte stays in b and is handled by the block loop as
    // if just read.
    if (*b == ::wire::hmodem::LeadByte) {
        if (m_faults.refuseHeader) {
            m_faults.refuseHeader = false;
            m_line.Note("hmodem: header refused");
            Put(::wire::NAK);
        } else {
            Put(::wire::ACK);
            std::string header = ReadCount(130, kByteWait);
            bool good = header.size() == 130 && header.substr(128) == CrcBytes(header.substr(0, 128));
            uint32_t method = 0, announced = 0, length = 0;
            // Items are a 2-byte tag, a 2-byte size and the value. Each step advances by at least
            // 4, so zero padding is walked through as empty items and the loop ends.
            for (size_t at = 0; good && at + 4 <= 128;) {
                uint32_t tag = LeValue(header, at, 2), size = LeValue(header, at + 2, 2);
                // Clamps the value to the 128 header bytes so that the CRC behind them is never
                // read as data: at 120 a size of 8 is cut to 4.
                uint32_t value = LeValue(header, at + 4, std::min<size_t>(size, 128 - std::min<size_t>(at + 4, 128)));
                if (tag == ::wire::hmodem::TagPaddedTotal) announced = value;
                if (tag == ::wire::hmodem::TagUncompressedLength) length = value;
                if (tag == ::wire::hmodem::TagMethod) method = value;
                if (tag == ::wire::hmodem::TagOptions) options = value;
                at += 4 + size;
            }
            if (good && (method == 0 || method == 6 || method == 7) && announced <= maximum && length <= maximum) {
                t.headerTaken = true;
                t.method = method;
                t.announcedLength = announced;
                t.uncompressedLength = length;
                Put(::wire::ACK);
            } else {
                // A header the device cannot use: the host then sends the data plain and uncompressed.
                m_line.Note(good ? "hmodem: header method " + std::to_string(method) + " refused"
                                 : "hmodem: damaged header");
                // With the header refused its options no longer count, so the first EOT is not
                // refused on their account.
                options = 0;
                Put(::wire::NAK);
            }
        }
        b = ReadByte(kByteWait);
    }

    std::vector<std::string> blocks;
    size_t accepted = 0;
    unsigned silences = 0;
    // Repeats count too, so flipByteInBlock names the nth arrival here, not a block number.
    unsigned arrived = 0;  // blocks that arrived whole, for the faults
    bool eotNaked = false;
    bool recoveryNaked = false;
    // The line is drained before the NAK, so that the sender's reaction to it is not thrown away
    // with the rubbish.
    auto refuse = [&] {
        Drain();
        ++t.naks;
        Put(::wire::NAK);
    };
    while (true) {
        if (!b) {
            // Ten silences in a row are each answered with NAK; the eleventh ends the transfer.
            if (++silences > kSilences) {
                Put(::wire::ESC);
                t.error = "host stopped sending";
                return t;
            }
            ++t.naks;
            Put(::wire::NAK);
        } else if (*b == ::wire::EOT) {
            // Bit 0 of the options asks for a confirmed end: the first EOT gets NAK and only the
            // repeat gets ACK. Send sets this bit and allows for that extra round.
            if ((options & 1) && !eotNaked) {
                eotNaked = true;
                Put(::wire::NAK);
            } else {
                Put(::wire::ACK);
                break;
            }
        } else if (*b == ::wire::ESC) {
            t.error = "host ended the transfer";
            return t;
        } else if (*b == ::wire::hmodem::Recovery) {
            // The host's resynchronisation: NAK, and ACK to the repeat.
            Put(recoveryNaked ? ::wire::ACK : ::wire::NAK);
            recoveryNaked = !recoveryNaked;
        } else if (*b == ::wire::SOH || *b == ::wire::STX) {
            // A block start ends any resynchronisation, so the next one begins with NAK again.
            recoveryNaked = false;
            size_t size = *b == ::wire::SOH ? 128 : 1024;
            // Number, its complement, payload and two CRC bytes: 1028 bytes after an STX, 132
            // after an SOH.
            std::string rest = ReadCount(2 + size + 2, kByteWait);
            if (rest.size() < size + 4) {
                refuse();
            } else {
                uint8_t number = static_cast<uint8_t>(rest[0]);
                std::string data = rest.substr(2, size);
                // Spoiled before the CRC is checked, so the block is refused and the host has to
                // repeat it.
                if (Strike(m_faults.flipByteInBlock, ++arrived)) {
                    data[size / 2] ^= 0x5A;
                    m_line.Note("hmodem: byte flipped in block " + std::to_string(arrived));
                }
                bool good = static_cast<uint8_t>(rest[1]) == 255 - number && rest.substr(2 + size) == CrcBytes(data);
                // How many stored blocks the arriving one replaces; 3 means it fits nowhere. With
                // five held, number 6 is new (0), 5 replaces the last (1) and 4 the last two (2).
                // Two are needed because a sender working one block ahead may go back that far.
                // Numbers wrap at 256, so the 256th block carries 0.
                size_t back = 3;
                if (number == ((blocks.size() + 1) & 0xFF))
                    back = 0;
                else if (!blocks.empty() && number == (blocks.size() & 0xFF))
                    back = 1;
                else if (blocks.size() >= 2 && number == ((blocks.size() - 1) & 0xFF))
                    back = 2;
                if (!good || back == 3) {
                    refuse();
                } else {
                    // Going back two drops both blocks though only one has arrived: with five
                    // held, a repeated 4 leaves four, and 5 is expected next.
                    for (size_t i = 0; i < back; ++i) {
                        accepted -= blocks.back().size();
                        blocks.pop_back();
                        ++t.repeats;
                    }
                    // Tested after the replaced blocks are subtracted, so a repeat does not count
                    // twice towards the maximum.
                    if (accepted + size > maximum) {
                        Put(::wire::ESC);
                        t.error = "more data than the device can take";
                        return t;
                    }
                    blocks.push_back(data);
                    accepted += size;
                    unsigned count = static_cast<unsigned>(blocks.size());
                    if (m_faults.silentAfterBlocks && count >= m_faults.silentAfterBlocks) {
                        m_line.Note("hmodem: silent after block " + std::to_string(count));
                        t.error = "stopped answering";
                        return t;
                    }
                    if (m_faults.escAfterBlocks && count >= m_faults.escAfterBlocks) {
                        Put(::wire::ESC);
                        t.error = "ended with ESC";
                        return t;
                    }
                    // The block stays stored. A host that repeats it for want of an answer meets
                    // the case of one step back.
                    if (Strike(m_faults.dropAckOfBlock, count))
                        m_line.Note("hmodem: ACK of block " + std::to_string(count) + " lost");
                    else
                        Put(::wire::ACK);
                }
            }
        } else {
            refuse();
        }
        // Must come before the next read replaces b: any byte, even a refused one, restarts the
        // count of silences.
        if (b) silences = 0;
        b = ReadByte(kByteWait);
    }

    std::string joined;
    for (const auto& block : blocks)
        joined += block;
    t.blocks = static_cast<unsigned>(blocks.size());
    if (!t.headerTaken) {
        t.data = joined;  // no length known: the padding stays
    } else if (t.method == 0) {
        // The announced length removes the padding of the last block.
        t.data = joined.substr(0, std::min<size_t>(joined.size(), t.uncompressedLength));
    } else {
        auto restored = Inflate(joined, t.uncompressedLength);
        if (!restored) {
            t.error = "data did not restore by method " + std::to_string(t.method);
            return t;
        }
        t.data = *restored;
    }
    t.ok = true;
    return t;
}

// Sending ----------------------------------------------------------------------------

SimTransfer SimHModem::Send(const std::string& data, int method)
{
    SimTransfer t;
    auto end = std::chrono::steady_clock::now() + kStartWait;
    bool started = false;
    // Bytes other than Start are ignored, but the ten seconds run on.
    while (!started && std::chrono::steady_clock::now() < end) {
        auto b = ReadByte(100ms);
        started = b && *b == ::wire::hmodem::Start;
    }
    if (!started) {
        t.error = "host did not start";
        return t;
    }

    std::string packed = data;
    uint32_t sentMethod = 0;
    if (method == 6 || method == 7) {
        std::string z = Deflate(data, method);
        // Compressed data is used only if smaller; otherwise the method stays 0 and the original
        // goes out.
        if (!z.empty() && z.size() < data.size()) {
            packed = z;
            sentMethod = static_cast<uint32_t>(method);
        }
    }
    // The total the blocks will have, which must match how they are cut below: a rest of up to 128
    // bytes takes a short block, a larger one a full block. 2100 bytes become 1024 + 1024 + 128 =
    // 2176, and 1500 become 2048.
    auto padded = [](size_t n) {
        size_t r = n % 1024;
        if (r == 0 || r == 128) return n;
        return r < 128 ? n - r + 128 : n - r + 1024;
    };

    // The header; a host that does not take it gets plain, uncompressed blocks.
    bool plain = true;
    // Clears Start bytes the host may have repeated meanwhile, before its answer is awaited.
    Drain();
    Put(::wire::hmodem::LeadByte);
    auto answer = ReadAnswer(kAnswerWait);
    if (answer && *answer == ::wire::ESC) {
        t.error = "host ended the transfer";
        return t;
    }
    if (answer && *answer == ::wire::ACK) {
        // Announces a method that was not used; a receiver such as Receive refuses it, which leads
        // to the plain mode.
        uint32_t announcedMethod = m_faults.announceMethod9 ? 9 : sentMethod;
        std::string items = Le(::wire::hmodem::TagPaddedTotal, 2) + Le(4, 2) +
                            Le(static_cast<uint32_t>(padded(packed.size())), 4) +
                            Le(::wire::hmodem::TagUncompressedLength, 2) + Le(4, 2) +
                            Le(static_cast<uint32_t>(data.size()), 4) + Le(::wire::hmodem::TagMethod, 2) + Le(4, 2) +
                            Le(announcedMethod, 4) + Le(::wire::hmodem::TagOptions, 2) + Le(4, 2) + Le(1, 4);
        items.resize(128, '\0');
        m_line.Write(items + CrcBytes(items));
        answer = ReadAnswer(kAnswerWait);
        plain = !(answer && *answer == ::wire::ACK);
        t.headerTaken = !plain;
    }
    // The host knows neither method nor length now, so any compression has to be undone before the
    // blocks are cut.
    if (plain) {
        packed = data;
        sentMethod = 0;
    }
    t.method = sentMethod;

    std::vector<std::string> blocks;
    for (size_t at = 0; at < packed.size();) {
        size_t size = packed.size() - at <= 128 ? 128 : 1024;
        std::string payload = packed.substr(at, size);
        payload.resize(size, '\0');
        blocks.push_back(payload);
        at += size;
    }
    // The CRC is taken before the payload is spoiled, so the receiver sees a mismatch. The block
    // in blocks is untouched and a repeat goes out intact.
    auto frame = [&](size_t index, bool spoil) {
        uint8_t number = static_cast<uint8_t>((index + 1) & 0xFF);
        std::string out;
        out.push_back(static_cast<char>(blocks[index].size() == 128 ? ::wire::SOH : ::wire::STX));
        out.push_back(static_cast<char>(number));
        out.push_back(static_cast<char>(255 - number));
        std::string payload = blocks[index];
        std::string crc = CrcBytes(payload);
        if (spoil) payload[payload.size() / 3] ^= 0x21;
        return out + payload + crc;
    };
    auto giveUp = [&](const std::string& why) {
        Put(::wire::ESC);
        Put(::wire::ESC);
        t.error = why;
        return t;
    };

    // One block ahead of the answers, except in the plain mode.
    const size_t window = plain ? 1 : 2;
    // base is the oldest block without an ACK and next the first one not yet sent; both count from
    // 0, while block numbers and faults count from 1.
    size_t base = 0, next = 0;
    unsigned retries = 0;
    while (base < blocks.size()) {
        while (next < blocks.size() && next - base < window) {
            // With a value of 3, blocks 1 to 3 are sent and the fault strikes when the fourth is
            // due. A transfer with no fourth block is not affected.
            if (m_faults.silentAfterBlocks && next >= m_faults.silentAfterBlocks) {
                m_line.Note("hmodem: silent after block " + std::to_string(next));
                t.error = "stopped answering";
                return t;
            }
            if (m_faults.escAfterBlocks && next >= m_faults.escAfterBlocks) return giveUp("ended with ESC");
            unsigned ordinal = static_cast<unsigned>(next + 1);
            if (Strike(m_faults.escBeforeBlock, ordinal)) {
                m_line.Note("hmodem: stray ESC before block " + std::to_string(ordinal));
                Put(::wire::ESC);
            }
            bool spoil = Strike(m_faults.flipByteInBlock, ordinal);
            if (spoil) m_line.Note("hmodem: byte flipped in block " + std::to_string(ordinal));
            m_line.Write(frame(next, spoil));
            ++next;
        }
        answer = ReadAnswer(kAnswerWait);
        if (answer && *answer == ::wire::ACK) {
            // ACKs carry no number, so ignoring one leaves base a block behind what the host
            // holds, until a wait runs out and the blocks are sent again.
            if (Strike(m_faults.dropAckOfBlock, static_cast<unsigned>(base + 1))) {
                m_line.Note("hmodem: host's ACK of block " + std::to_string(base + 1) + " lost");
                continue;
            }
            ++base;
            ++t.blocks;
            retries = 0;
            continue;
        }
        if (answer && *answer == ::wire::ESC) {
            t.error = "host ended the transfer";
            return t;
        }
        if (answer) ++t.naks;
        // Six failures in a row are retried and the seventh gives up; an ACK that counts resets
        // the number. Silence counts as a failure but not as a NAK.
        if (++retries > kRetries) return giveUp("too many retries");
        if (!plain) {
            bool resynchronised = false;
            for (unsigned i = 0; i < kResyncs && !resynchronised; ++i) {
                // Drops buffered answers to earlier blocks, which could otherwise pass for the
                // reply to the Recovery byte. NAK leads to another try, as Receive gives NAK first
                // and ACK to the repeat; silence or ESC ends the attempts.
                m_input.clear();
                Put(::wire::hmodem::Recovery);
                auto r = ReadAnswer(kAnswerWait);
                if (!r || *r == ::wire::ESC) break;
                resynchronised = *r == ::wire::ACK;
            }
            if (!resynchronised) return giveUp("no resynchronisation");
        }
        // Everything unanswered is sent again: with base 4 and next 6, blocks 5 and 6 count as
        // repeats.
        t.repeats += static_cast<unsigned>(next - base);
        next = base;
    }

    // The second round serves a host that refuses the first EOT, as the announced option asks. A
    // second NAK, an ESC or silence fails the transfer.
    for (int i = 0; i < 2; ++i) {
        Put(::wire::EOT);
        answer = ReadAnswer(kAnswerWait);
        if (answer && *answer == ::wire::ACK) {
            t.ok = true;
            return t;
        }
        if (!answer || *answer != ::wire::NAK) break;
    }
    t.error = "EOT not accepted";
    return t;
}

}  // namespace devsim

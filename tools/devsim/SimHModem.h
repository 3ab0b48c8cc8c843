#pragma once
// The device's side of the HModem block transfer, written from the protocol
// alone and apart from the host's library, so that a misreading on either
// side shows as a failed transfer instead of hiding in shared code.
//
// As receiver it answers 'C', takes the header (or refuses it), checks every
// block's number, complement and CRC-16, takes back blocks the host repeats,
// answers the recovery byte, and restores methods 0, 6 and 7 with zlib. As
// sender it offers a header, runs one block ahead of the answers, and after a
// NAK or silence resynchronises with the recovery byte before repeating.
// Faults of the protocol itself (a flipped byte, a lost ACK, a refused
// header, method 9, a stray ESC, silence, ESC) are injected by block.
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace devsim {

// The line as a block transfer uses it: the simulator's pty, or a test pipe.
class SimLine {
public:
    virtual ~SimLine() = default;
    // Up to max bytes from the host, waiting at most timeout for the first.
    virtual std::string Read(size_t max, std::chrono::milliseconds timeout) = 0;
    virtual void Write(const std::string& bytes) = 0;
    virtual void Note(const std::string&) {}
};

// Blocks are counted from 1 in the order they are first sent or accepted;
// each fault strikes once.
struct HModemFaults {
    std::set<unsigned> flipByteInBlock;  // one data byte spoilt (on the wire when sending, on arrival when receiving)
    std::set<unsigned> dropAckOfBlock;   // receiving: no ACK for it; sending: the host's ACK for it is lost
    bool refuseHeader = false;           // receiving: the lead byte is NAKed
    bool announceMethod9 = false;        // sending: the header names method 9
    std::set<unsigned> escBeforeBlock;   // sending: a stray ESC just before the block
    unsigned silentAfterBlocks = 0;      // stop answering after this many blocks (0: never)
    unsigned escAfterBlocks = 0;         // end the transfer with ESC after this many blocks (0: never)
};

struct SimTransfer {
    bool ok = false;
    std::string data;          // restored bytes (receiving)
    std::string error;         // why it failed
    bool headerTaken = false;  // a header was accepted
    uint32_t method = 0;       // as the header said (receiving) or as sent (sending)
    uint32_t announcedLength = 0;
    uint32_t uncompressedLength = 0;
    unsigned blocks = 0;   // blocks accepted, or acknowledged
    unsigned repeats = 0;  // blocks written again, or taken back
    unsigned naks = 0;     // NAKs sent, or received
};

class SimHModem {
public:
    explicit SimHModem(SimLine& line, HModemFaults faults = {}) : m_line(line), m_faults(std::move(faults)) {}

    SimTransfer Receive(size_t maximum = 64u << 20);
    // method 0, 6 or 7 (compressed only when it gets shorter); the caller has
    // already sent what makes the host receive.
    SimTransfer Send(const std::string& data, int method);

    // zlib streams as the protocol's methods 6 (level 9) and 7 (Huffman only).
    static std::string Deflate(const std::string& data, int method);
    static std::optional<std::string> Inflate(const std::string& stream, size_t expected);
    static uint16_t Crc16(const std::string& bytes);

private:
    std::optional<uint8_t> ReadByte(std::chrono::milliseconds timeout);
    std::string ReadCount(size_t count, std::chrono::milliseconds timeout);
    // The next ACK, NAK or ESC; other bytes are passed over.
    std::optional<uint8_t> ReadAnswer(std::chrono::milliseconds timeout);
    void Drain();
    void Put(uint8_t byte);
    bool Strike(std::set<unsigned>& faults, unsigned block);

    SimLine& m_line;
    HModemFaults m_faults;
    std::string m_input;  // read ahead from the line
};

}  // namespace devsim

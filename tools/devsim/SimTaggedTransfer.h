#pragma once
// Tagged commands between host and device in every data mode. What the host
// sends is taken in (by block transfer for P 3 to 5, restored) and kept for
// tests to look at; the device sends commands of its own on request. The
// block-transfer faults apply to the next transfer in either direction.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tools/devsim/SimHModem.h"

namespace devsim {

class DeviceSimulator;

struct TaggedCommand {
    std::string name;
    int protocol = 2;      // as announced; 2 when there was no announcement
    std::string body;      // items, GS and payload, restored
    uint32_t count = 0;    // the frame's count
    SimTransfer transfer;  // how the block transfer went (P 3 to 5)
};

class SimTaggedTransfer {
public:
    // Installs itself as the handler of tagged frames.
    explicit SimTaggedTransfer(DeviceSimulator& sim);

    void SetFaults(const HModemFaults& faults);
    // The faults still waiting for a transfer.
    HModemFaults PendingFaults();
    // Answer a completed transfer from the host with one more ACK, as a device
    // does once it has stored what came (the host waits for it when asked to).
    void SetCompletionAck(bool on);

    std::vector<TaggedCommand> Received() const;
    bool WaitForCommands(size_t count, std::chrono::milliseconds timeout) const;

    // From any thread but the simulator's: the device sends name with body
    // (items, GS and payload) at protocol 2 to 5 and returns when it has gone.
    SimTransfer Send(const std::string& name, int protocol, const std::string& body);

    // The frame header the device writes in front of the data: SYN 0xFE count
    // CR name and the announcement; count covers the uncompressed rest.
    static std::string FrameHeader(const std::string& name, int protocol, size_t bodyLength);

private:
    void Take(const std::string& text, bool byTransfer, uint32_t count);

    DeviceSimulator& m_sim;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<TaggedCommand> m_received;
    HModemFaults m_faults;
    bool m_completionAck = false;
};

}  // namespace devsim

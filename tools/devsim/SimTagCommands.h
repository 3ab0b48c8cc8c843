#pragma once
// The device's side of the tagged commands it starts itself, and of the
// tagged services the host starts. Built on the simulator's tagged transfer,
// which takes in and restores whatever the host sends; this class reads those
// commands as the device firmware does (its own item reader), keeps what the
// host stored, plays the boot-code and flash-image handshakes, and answers a
// flash-image request with the image it holds. The host's ACK and NAK answers
// to device commands are collected from the raw bytes it sends.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/devsim/SimTaggedTransfer.h"

namespace devsim {

// "items GS payload" as the device reads it: a number or a quoted text, each
// followed by its parameter's name (kept upper-case).
struct TagItems {
    bool ok = false;  // a GS ended the items and every item was readable
    std::map<std::string, std::string> values;
    std::string payload;

    std::optional<long> Number(const std::string& name) const;
    std::optional<std::string> Text(const std::string& name) const;
};
TagItems ReadTagItems(const std::string& body);

// Items as the device writes them.
std::string NumberItem(long value, const std::string& name);
std::string TextItem(const std::string& value, const std::string& name);

class SimTagCommands {
public:
    // Takes the raw-frame handler of sim for the host's answers.
    SimTagCommands(DeviceSimulator& sim, SimTaggedTransfer& transfer);
    ~SimTagCommands();
    SimTagCommands(const SimTagCommands&) = delete;
    SimTagCommands& operator=(const SimTagCommands&) = delete;

    // From any thread but the simulator's: the device starts name with items,
    // GS and payload at protocol. With an answer asked for (PRSPREQ), returns
    // the host's ACK or NAK, or nullopt when none came within wait.
    std::optional<uint8_t> Start(const std::string& name, const std::string& items, const std::string& payload = "",
                                 int protocol = 2, bool answerAsked = false,
                                 std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The device's two mode commands and its boot code, as three consecutive commands.
    void PlayBootCodeStore(const std::string& code, int protocol);

    // The next command of that name from the host, waited for.
    std::optional<TaggedCommand> WaitForHost(const std::string& name, std::chrono::milliseconds timeout);

    // What the host's flash-image write left in the device, and whether its CRC
    // item matched the bytes.
    std::string Flash() const;
    bool FlashCrcMatched() const;
    // A flash-image request answered from the device's flash.
    bool WaitForFlashAnswer(std::chrono::milliseconds timeout) const;

private:
    void Watch(size_t seen);
    void React(const TaggedCommand& command);
    void AnswerFlashRequest(const TagItems& request, int protocol);

    DeviceSimulator& m_sim;
    SimTaggedTransfer& m_transfer;
    std::thread m_watcher;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_answers;                  // ACK and NAK bytes from the host
    std::vector<TaggedCommand> m_fromHost;  // not yet taken by WaitForHost
    int m_flashState = 0;                   // the device's side of the flash-image handshake
    std::string m_flash;
    bool m_flashCrcMatched = false;
    int m_flashAnswers = 0;
};

}  // namespace devsim

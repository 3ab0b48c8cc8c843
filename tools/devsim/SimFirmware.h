#pragma once
// A matrix imager's side of a firmware load. The host switches the device into
// receiving with a non-menu lead-in and sends the image by block transfer:
//
//   SYN "N,NEWAPP" CR      application firmware into flash
//   SYN "N,NEWAPPRAM" CR   application firmware into RAM
//   SYN "N,NEWBOOT" CR     boot code (after "SETBOOTCODEDOWNLOADMODE")
//
// The device checks what arrived with its own reading of the image (the
// marker block, the value N or the device type after it, its size limits
// "MSZAPP" / "MSZBOT"). While it stores an application it sends activity
// reports (tagged ACTSTA), then, when its storage acknowledge setting
// "ASYSTA" is 1, one ACK for a stored image (two from boot code when the image
// asks for "BOOTACK") or NAK for one it refused. Boot code is answered with
// one ACK or NAK once stored, for a host that waits for completion.
//
// It also answers the current-value questions a load saves settings with
// ("232WRD$!", "ASYSTA$!": the tag and value, no status byte),
// "SETBOOTCODEDOWNLOADMODE" and the delayed reset "DLYRST.". Faults:
// the block transfer's own, a NAK for the next store, silence after the next
// image has arrived (the simulator's silent switch), and a restart after
// storing, during which every frame goes unanswered.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/devsim/FrameReader.h"
#include "tools/devsim/SimHModem.h"

namespace devsim {

class DeviceSimulator;

// Each strikes the next load once.
struct FirmwareFaults {
    HModemFaults transfer;
    bool nakStoring = false;           // refuse to store the image
    bool silentAfterTransfer = false;  // stop answering once the image has arrived
    bool rebootAfterStoring = false;   // restart at once after storing
};

struct FirmwareLoad {
    std::string target;  // "NEWAPP", "NEWAPPRAM" or "NEWBOOT"
    SimTransfer transfer;
    std::string refusal;            // why the device did not store it; empty when stored
    unsigned acknowledgements = 0;  // ACKs sent for storing
    unsigned reports = 0;           // activity reports sent while storing
};

class SimFirmware {
public:
    explicit SimFirmware(DeviceSimulator& sim);

    // On the simulator's thread: true when the frame belonged to a firmware
    // load (or the device is restarting) and has been dealt with.
    bool Take(const Frame& frame);

    // From any thread.
    void SetFaults(const FirmwareFaults& faults);
    FirmwareFaults PendingFaults();
    std::vector<FirmwareLoad> Loads() const;
    bool WaitForLoads(size_t count, std::chrono::milliseconds timeout) const;
    bool DelayedResetAsked() const;
    // fn runs on the simulator's thread once the next load has been recorded,
    // before the device takes another frame: what a device does as soon as an
    // image is in comes before anything the host sends after it.
    void AfterNextLoad(std::function<void()> fn);

    // How the device takes its time; set before the load.
    std::chrono::milliseconds storingTime{600};
    unsigned reportsWhileStoring = 2;
    std::chrono::milliseconds restartTime{1500};

private:
    void Load(const std::string& target);
    // Why the device refuses image for target, or empty.
    std::string Refusal(const std::string& target, const std::string& image) const;
    bool AnswerCurrentValue(const std::string& text);
    void Restart();

    DeviceSimulator& m_sim;
    FirmwareFaults m_faults;                // simulator's thread only
    std::function<void()> m_afterNextLoad;  // simulator's thread only
    std::chrono::steady_clock::time_point m_deafUntil{};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<FirmwareLoad> m_loads;
    bool m_delayedReset = false;
};

}  // namespace devsim

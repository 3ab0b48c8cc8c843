/*
 * Plays the device during a firmware load. Take, on the simulator's thread, sorts the frames: it
 * answers the small menu questions itself and hands a download lead-in to Load, which holds that
 * thread until the whole image is received, checked by Refusal, answered and recorded. Faults and
 * the after-load hook are touched on that thread only, so other threads reach them through Call;
 * the list of loads and the delayed-reset flag are guarded by the mutex instead.
 */
#include "tools/devsim/SimFirmware.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "devcomm/WireConstants.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

namespace devsim {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// The device's own spelling of the marker blocks its firmware images carry.
const std::string kApplicationMarker = "MATRIXAPP\0\0\0DEVICETYPE\0\0"s;
// The s suffix keeps the embedded zeros. Both long markers are padded to 24 bytes (12 for the
// name, 12 for "DEVICETYPE"), so kTypeWordAt points right behind them.
const std::string kBootMarker = "MATRIXBOOT\0\0DEVICETYPE\0\0"s;
// Only four bytes long, yet the type word is still read 24 bytes from its start.
const std::string kAlternativeMarker = "MOCF";
constexpr size_t kTypeWordAt = 24;

const std::string kAck(1, static_cast<char>(::wire::ACK));
const std::string kNak(1, static_cast<char>(::wire::NAK));

// The block transfer on the simulator's own line.
class FirmwareLine : public SimLine {
public:
    explicit FirmwareLine(DeviceSimulator& sim) : m_sim(sim) {}
    std::string Read(size_t max, std::chrono::milliseconds timeout) override { return m_sim.ReadNow(max, timeout); }
    void Write(const std::string& bytes) override { m_sim.SendNow(bytes); }
    void Note(const std::string& line) override { m_sim.Log().Add(line); }

private:
    DeviceSimulator& m_sim;
};

// Little-endian: 00 01 00 00 gives 256. There is no bounds check, so the caller must make sure
// that four bytes exist from at on.
uint32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// A whole decimal number of the profile, or -1.
long long SettingNumber(const Profile& device, const char* tag)
{
    // A missing or empty setting and trailing text such as "12x" all give -1, which Refusal takes
    // as no limit.
    const SimSetting* s = device.Find(tag);
    if (!s || device.settings.Value(*s).empty()) return -1;
    char* end = nullptr;
    long long v = std::strtoll(device.settings.Value(*s).c_str(), &end, 10);
    return *end == '\0' ? v : -1;
}

// The type number of "APP,12" or "BOOT,12", or -1.
long long DeviceTypeNumber(const Profile& device)
{
    size_t comma = device.deviceType.find(',');
    if (comma == std::string::npos) return -1;
    char* end = nullptr;
    long long v = std::strtoll(device.deviceType.c_str() + comma + 1, &end, 10);
    return *end == '\0' ? v : -1;
}

// The prefix is five characters long; Load relies on that when it turns "BOOT,12" into "APP,12"
// after storing an application into flash.
bool RunsBootCode(const Profile& device) { return device.deviceType.rfind("BOOT,", 0) == 0; }

std::string ActivityReport(long done, long total)
{
    // The body is built first because the frame header carries its size.
    std::string body = NumberItem(1, "ACTIVITY") + NumberItem(done, "PROCESSED") + NumberItem(total, "TOTAL") +
                       TextItem("Storing application", "RFSCAN") + static_cast<char>(::wire::GS);
    return SimTaggedTransfer::FrameHeader("ACTSTA", 2, body.size()) + body;
}

}  // namespace

SimFirmware::SimFirmware(DeviceSimulator& sim) : m_sim(sim) {}

void SimFirmware::SetFaults(const FirmwareFaults& faults)
{
    m_sim.Call([&] { m_faults = faults; });
}

void SimFirmware::AfterNextLoad(std::function<void()> fn)
{
    m_sim.Call([&] { m_afterNextLoad = std::move(fn); });
}

FirmwareFaults SimFirmware::PendingFaults()
{
    FirmwareFaults faults;
    // Copies into a local through a reference, so Call must not return before the function has
    // run.
    m_sim.Call([&] { faults = m_faults; });
    return faults;
}

std::vector<FirmwareLoad> SimFirmware::Loads() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

bool SimFirmware::WaitForLoads(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Counts every load recorded so far, not only new ones: a caller waiting for a second load
    // asks for 2. False means the time ran out first.
    return m_changed.wait_for(lock, timeout, [&] { return m_loads.size() >= count; });
}

bool SimFirmware::DelayedResetAsked() const
{
    std::lock_guard lock(m_mutex);
    return m_delayedReset;
}

bool SimFirmware::Take(const Frame& frame)
{
    // While restarting, a frame is claimed but not answered, so it looks lost to the host and no
    // other handler replies to it.
    if (Clock::now() < m_deafUntil) {
        m_sim.Log().Add("restarting: not answered");
        return true;
    }
    if (frame.kind == FrameKind::Menu) {
        if (frame.text == wire::menu::DelayedResetRequest) {
            {
                // The inner scope frees the mutex before the answer goes out.
                std::lock_guard lock(m_mutex);
                m_delayedReset = true;
            }
            m_sim.Send(std::string(wire::menu::DelayedReset) + kAck + ".");
            return true;
        }
        return AnswerCurrentValue(frame.text);
    }
    if (frame.kind != FrameKind::NonMenu) return false;
    // The text begins with the comma that followed the 'N' of the lead-in. Whole strings are
    // compared, so ",NEWAPPRAM" is not taken for ",NEWAPP".
    if (frame.text == std::string(",") + wire::menu::BootCodeDownloadMode) {
        m_sim.Send(kAck + "\r");
        return true;
    }
    for (const char* target :
         {wire::menu::ApplicationTarget, wire::menu::ApplicationRamTarget, wire::menu::BootCodeTarget})
        if (frame.text == std::string(",") + target) {
            Load(target);
            return true;
        }
    return false;
}

// "TAG$!": the current value, echoed with its tag and no status byte.
bool SimFirmware::AnswerCurrentValue(const std::string& text)
{
    // Six characters of tag, '$' and a terminator: "ASYSTA$!" with the value 1 is answered
    // "ASYSTA1!". An unknown tag returns false, leaving the frame to others.
    if (text.size() != 8 || text[6] != '$' || !IsMenuTerminator(static_cast<uint8_t>(text[7]))) return false;
    const Profile& device = m_sim.Device();
    const SimSetting* s = device.Find(text.substr(0, 6));
    if (!s) return false;
    m_sim.Send(text.substr(0, 6) + device.settings.Value(*s) + text[7]);
    return true;
}

std::string SimFirmware::Refusal(const std::string& target, const std::string& image) const
{
    const Profile& device = const_cast<DeviceSimulator&>(m_sim).Device();
    const bool boot = target == wire::menu::BootCodeTarget;
    const long long limit = SettingNumber(device, boot ? wire::menu::BootCodeSize : wire::menu::ApplicationSize);
    if (limit >= 0 && static_cast<long long>(image.size()) > limit)
        return "larger than " + std::to_string(limit) + " bytes";
    size_t p = image.find(boot ? kBootMarker : kApplicationMarker);
    if (p == std::string::npos && !boot) p = image.find(kAlternativeMarker);
    if (p == std::string::npos) return "no marker block";
    // Guards the read of the type word on the next line.
    if (image.size() < p + kTypeWordAt + 4) return "cut short after the marker block";
    // Held in 64 bits so that the sum in the body check below cannot wrap. For boot code the word
    // is a device type, for an application the length of its body: with the marker at 0 and a
    // value of 100, the image needs 24 + 4 + 100 = 128 bytes.
    const uint64_t value = WordAt(image, p + kTypeWordAt);
    if (boot) {
        if (RunsBootCode(device)) return "boot code is loaded by the application";
        if (static_cast<long long>(value) != DeviceTypeNumber(device))
            return "boot code for device type " + std::to_string(value);
        return {};
    }
    if (value == 0 || p + kTypeWordAt + 4 + value > image.size()) return "image body does not fit";
    return {};
}

void SimFirmware::Restart()
{
    m_deafUntil = Clock::now() + restartTime;
    m_sim.Log().Add("restarting for " + std::to_string(restartTime.count()) + " ms");
}

void SimFirmware::Load(const std::string& target)
{
    // Taken out before the transfer starts, so the faults are used up even if the load fails and
    // the next load begins without them.
    FirmwareFaults faults = std::exchange(m_faults, FirmwareFaults{});
    FirmwareLine line(m_sim);
    SimHModem modem(line, faults.transfer);
    FirmwareLoad load;
    load.target = target;
    m_sim.Log().Add("firmware: receiving " + target);
    load.transfer = modem.Receive();

    // Captures load by reference and stores it as it stands at the call, so each path fills in
    // refusal and the counters first and calls this once, last.
    auto record = [&] {
        m_sim.Log().Add("firmware: " + target + " " + std::to_string(load.transfer.data.size()) + " bytes, " +
                        (load.refusal.empty() ? "stored" : "refused: " + load.refusal));
        {
            std::lock_guard lock(m_mutex);
            m_loads.push_back(load);
            m_changed.notify_all();
        }
        // Runs after the mutex is released, so the hook may call Loads(). It is moved out first
        // and therefore fires for one load only.
        if (auto then = std::exchange(m_afterNextLoad, {})) then();
    };
    if (!load.transfer.ok) {
        load.refusal = "transfer failed: " + load.transfer.error;
        record();
        return;
    }
    // The image is neither checked nor answered here; the load is still recorded, so a waiting
    // test wakes up.
    if (faults.silentAfterTransfer) {
        FaultSettings silent;
        silent.silent = true;
        m_sim.SetFaults(silent);
        load.refusal = "stopped answering";
        record();
        return;
    }
    load.refusal = Refusal(target, load.transfer.data);
    // A real reason for refusal is kept; the fault only turns an acceptable image into a refused
    // one.
    if (load.refusal.empty() && faults.nakStoring) load.refusal = "storing failed";

    Profile& device = m_sim.Device();
    if (target == wire::menu::BootCodeTarget) {
        m_sim.Delay(storingTime);
        m_sim.SendNow(load.refusal.empty() ? kAck : kNak);
        if (load.refusal.empty()) ++load.acknowledgements;
    } else {
        // Unless this setting is "1", an application load ends without delay, reports or answer,
        // though it is still recorded.
        const SimSetting* storageAck = device.Find(wire::menu::StorageAck);
        if (storageAck && device.settings.Value(*storageAck) == "1") {
            // Spreads the reports evenly: 600 ms and 2 reports give slices of 200 ms, with reports
            // of 1 of 3 and 2 of 3 at 200 and 400 ms and the final answer at 600 ms.
            const auto slice = storingTime / (reportsWhileStoring + 1);
            for (unsigned i = 0; i < reportsWhileStoring; ++i) {
                m_sim.Delay(slice);
                m_sim.SendNow(ActivityReport(static_cast<long>(i + 1), static_cast<long>(reportsWhileStoring + 1)));
                ++load.reports;
            }
            m_sim.Delay(slice);
            if (!load.refusal.empty()) {
                m_sim.SendNow(kNak);
            } else {
                // Boot code that stores an application asking for it acknowledges the
                // erase and the write apart.
                const bool twice = RunsBootCode(device) && load.transfer.data.find("BOOTACK\0"s) != std::string::npos;
                for (int i = 0; i < (twice ? 2 : 1); ++i) {
                    m_sim.SendNow(kAck);
                    ++load.acknowledgements;
                }
            }
        }
        // Boot code that has stored an application into flash starts it.
        if (load.refusal.empty() && target == wire::menu::ApplicationTarget && RunsBootCode(device))
            device.deviceType = "APP," + device.deviceType.substr(5);
    }
    // Comes before record, so the deaf time has already begun when a thread in WaitForLoads wakes
    // up or the hook runs.
    if (load.refusal.empty() && faults.rebootAfterStoring) Restart();
    record();
}

}  // namespace devsim

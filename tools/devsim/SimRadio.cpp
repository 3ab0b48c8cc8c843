/*
 * Guards a device's radio identity in the menu dialogue and plays the restart that follows a
 * firmware load. Menu frames reach Answer, which handles the unlock command and commands holding
 * an identity write, and hands the rest to the handler it replaced. Watch sits in the input path
 * without altering the bytes and calls Restart when a load has completed. Both sides share the
 * unlock flag, which a restart also drops.
 */
#include "tools/devsim/SimRadio.h"

#include <strings.h>

#include "devcomm/WireConstants.h"
#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/SimHexLoader.h"

namespace devsim {
namespace {

constexpr size_t kTagLength = 6;

bool IsIdentityTag(const std::string& item)
{
    return item.size() >= kTagLength && (strncasecmp(item.c_str(), wire::radio::kBaseIdTag, kTagLength) == 0 ||
                                         strncasecmp(item.c_str(), wire::radio::kCountryCodeTag, kTagLength) == 0);
}

// An item that sets a value rather than asking for one.
bool IsWrite(const std::string& item)
{
    // "BASEID?" is seven characters ending in a query mark, so it reads; "BASEID12" is a write.
    if (item.size() == kTagLength + 1) {
        const char what = item[kTagLength];
        if (what == '?' || what == '*' || what == '^') return false;
    }
    return true;
}

}  // namespace

// The old handler is fetched in the initialiser list, before On replaces it, so m_next cannot lead
// back to Answer. The line settings are copied here too, as the fallback for Restart.
SimRadio::SimRadio(DeviceSimulator& sim, SimHexLoader& loader)
    : m_sim(sim), m_loader(loader), m_next(sim.HandlerOf(FrameKind::Menu)), m_ownLine(sim.Device().line)
{
    sim.On(FrameKind::Menu, [this](DeviceSimulator& s, const Frame& f) { Answer(s, f); });
    sim.AddInputFilter([this](DeviceSimulator& s, const std::string& bytes) { return Watch(s, bytes); });
}

std::string SimRadio::Value(const std::string& tag) const
{
    std::string value = "<none>";
    m_sim.Call([&] {
        if (const SimSetting* s = m_sim.Device().Find(tag)) value = m_sim.Device().settings.Value(*s);
    });
    return value;
}

void SimRadio::Answer(DeviceSimulator& sim, const Frame& frame)
{
    // Read and cleared ahead of every branch, so any menu command uses up the unlock, even one
    // with no identity item.
    const bool unlocked = m_unlocked;
    m_unlocked = false;  // the unlock opens the next command only
    if (frame.text == wire::radio::kUnlockCommand) {
        m_unlocked = true;
        sim.Log().Add("radio: identity unlocked");
        const std::string body = frame.text.substr(0, frame.text.size() - 1);
        sim.Send(body + static_cast<char>(wire::ACK) + frame.text.back());
        return;
    }
    // Items cut as the menu responder cuts them; only identity writes are ours.
    std::string body = frame.text;
    char terminator = '.';
    if (!body.empty() && IsMenuTerminator(static_cast<uint8_t>(body.back()))) {
        terminator = body.back();
        body.pop_back();
    }
    // One identity write anywhere makes the whole command ours; otherwise the previous handler
    // gets the frame uncut.
    bool identity = false;
    for (size_t start = 0;;) {
        const size_t semi = body.find(';', start);
        const std::string item = body.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        identity = identity || (IsIdentityTag(item) && IsWrite(item));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    if (!identity) {
        if (m_next) m_next(sim, frame);
        return;
    }
    std::string out;
    for (size_t start = 0;;) {
        const size_t semi = body.find(';', start);
        const bool last = semi == std::string::npos;
        const std::string item = body.substr(start, last ? std::string::npos : semi - start);
        const char separator = last ? terminator : ';';
        // While locked, "BASEID12;RADCOD?." gets ENQ after the first item and the usual setting
        // answer for the second, both in one reply.
        if (IsIdentityTag(item) && IsWrite(item) && !unlocked) {
            ++m_refusals;
            sim.Log().Add("radio: " + item.substr(0, kTagLength) + " refused, not unlocked");
            out += item + static_cast<char>(wire::ENQ) + separator;
        } else {
            sim.Device().settings.AnswerItem(item, separator, out);
        }
        if (last) break;
        start = semi + 1;
    }
    sim.Send(out);
}

std::string SimRadio::Watch(DeviceSimulator& sim, const std::string& bytes)
{
    const bool loaded = m_loader.Completed();
    // Acts on the change from not completed to completed. Without m_loadSeen, each later batch of
    // input would restart the device again.
    if (loaded && !m_loadSeen) Restart(sim);
    m_loadSeen = loaded;
    return bytes;
}

// SetValue does no range check, so the empty value is stored whatever range the profile gives. For
// a tag the profile lacks it returns false and there is nothing to clear.
void SimRadio::Restart(DeviceSimulator& sim)
{
    Profile& device = sim.Device();
    for (const char* tag : {wire::radio::kBaseIdTag, wire::radio::kCountryCodeTag})
        for (int table = 0; table < device.settings.TableCount(); ++table)
            device.settings.SetValue(tag, "", table);
    m_unlocked = false;
    // Whatever link the load ran on, the restart ends it.
    device.line = device.radio.line ? *device.radio.line : m_ownLine;
    sim.QuietUntil(DeviceSimulator::Clock::now() + std::chrono::milliseconds(device.radio.silenceMs));
    ++m_restarts;
    sim.Log().Add("radio: restarting after the firmware load, identity cleared, back at " + device.line.ToText());
}

}  // namespace devsim

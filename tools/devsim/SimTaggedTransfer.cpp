#include "tools/devsim/SimTaggedTransfer.h"

#include "devcomm/WireConstants.h"
#include "tools/devsim/DeviceSimulator.h"

namespace devsim {
namespace {

// The block transfer on the simulator's own line.
class SimulatorLine : public SimLine {
public:
    explicit SimulatorLine(DeviceSimulator& sim) : m_sim(sim) {}
    std::string Read(size_t max, std::chrono::milliseconds timeout) override { return m_sim.ReadNow(max, timeout); }
    void Write(const std::string& bytes) override { m_sim.SendNow(bytes); }
    void Note(const std::string& line) override { m_sim.Log().Add(line); }

private:
    DeviceSimulator& m_sim;
};

int MethodOf(int protocol) { return protocol == 3 ? 7 : protocol == 5 ? 6 : 0; }

uint32_t CountOf(const std::string& frameBytes)
{
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        count |= uint32_t(static_cast<uint8_t>(frameBytes[2 + i])) << (8 * i);
    return count;
}

}  // namespace

SimTaggedTransfer::SimTaggedTransfer(DeviceSimulator& sim) : m_sim(sim)
{
    sim.On(FrameKind::Tagged, [this](DeviceSimulator&, const Frame& f) { Take(f.text, false, CountOf(f.bytes)); });
    sim.On(FrameKind::TaggedTransfer,
           [this](DeviceSimulator&, const Frame& f) { Take(f.text, true, CountOf(f.bytes)); });
}

void SimTaggedTransfer::SetFaults(const HModemFaults& faults)
{
    m_sim.Call([&] { m_faults = faults; });
}

HModemFaults SimTaggedTransfer::PendingFaults()
{
    HModemFaults faults;
    m_sim.Call([&] { faults = m_faults; });
    return faults;
}

void SimTaggedTransfer::SetCompletionAck(bool on)
{
    m_sim.Call([&] { m_completionAck = on; });
}

std::vector<TaggedCommand> SimTaggedTransfer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool SimTaggedTransfer::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

std::string SimTaggedTransfer::FrameHeader(const std::string& name, int protocol, size_t bodyLength)
{
    std::string announcement = std::to_string(protocol) + "P";
    uint32_t count = static_cast<uint32_t>(name.size() + announcement.size() + bodyLength);
    std::string out{static_cast<char>(::wire::SYN), static_cast<char>(::wire::frame::Tagged)};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    out.push_back(static_cast<char>(::wire::CR));
    return out + name + announcement;
}

// On the simulator's thread: a command the host sent.
void SimTaggedTransfer::Take(const std::string& text, bool byTransfer, uint32_t count)
{
    TaggedCommand command;
    command.name = text.substr(0, 6);
    command.count = count;
    size_t at = 6;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at > 6 && at < text.size() && text[at] == 'P' && at - 6 <= 4) {
        command.protocol = std::stoi(text.substr(6, at - 6));
        ++at;
    } else {
        at = 6;
    }
    if (byTransfer) {
        SimulatorLine line(m_sim);
        SimHModem modem(line, m_faults);
        m_faults = {};
        command.transfer = modem.Receive(size_t(count) + 2048);  // the last block's padding on top
        command.body = command.transfer.data;
        // Without a header the padding came too; the frame's count knows the length.
        size_t expected = count > at ? count - at : 0;
        if (command.body.size() > expected) command.body.resize(expected);
        m_sim.Log().Add("hmodem from host: " + (command.transfer.ok
                                                    ? std::to_string(command.body.size()) + " bytes, method " +
                                                          std::to_string(command.transfer.method)
                                                    : command.transfer.error));
        if (command.transfer.ok && m_completionAck) m_sim.SendNow(std::string(1, static_cast<char>(::wire::ACK)));
    } else {
        command.body = text.substr(at);
        command.transfer.ok = true;
    }
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(command));
    m_changed.notify_all();
}

SimTransfer SimTaggedTransfer::Send(const std::string& name, int protocol, const std::string& body)
{
    SimTransfer result;
    m_sim.Call([&] {
        std::string header = FrameHeader(name, protocol, body.size());
        if (protocol < 3) {
            m_sim.Send(header + body);
            result.ok = true;
            return;
        }
        m_sim.Log().Add("hmodem to host: " + name + " at P " + std::to_string(protocol));
        m_sim.SendNow(header);
        SimulatorLine line(m_sim);
        SimHModem modem(line, m_faults);
        m_faults = {};
        result = modem.Send(body, MethodOf(protocol));
        m_sim.Log().Add("hmodem to host: " + (result.ok ? std::string("done") : result.error));
    });
    return result;
}

}  // namespace devsim

/*
 * Answers the loader's link-rate frames by changing the rate of the simulated line. The
 * constructor keeps the device's own rate and hooks the Loader frames; Take splits each into a
 * command letter and digits, and Accepts is the one test of a rate behind both 'G' and 'E'.
 */
#include "tools/devsim/SimConnection.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {
constexpr std::array<long, 13> kRates = {300,   600,   1200,   2400,   4800,   9600,  19200,
                                         38400, 57600, 115200, 230400, 460800, 921600};
}

// The handler captures this, so the object has to live as long as the simulator may deliver Loader
// frames.
SimConnection::SimConnection(DeviceSimulator& sim, long maxRate) : m_maxRate(maxRate), m_ownRate(sim.Device().line.rate)
{
    sim.On(FrameKind::Loader, [this](DeviceSimulator& s, const Frame& f) { Take(s, f.text); });
}

bool SimConnection::Accepts(long rate) const
{
    return rate <= m_maxRate && std::find(kRates.begin(), kRates.end(), rate) != kRates.end();
}

void SimConnection::Take(DeviceSimulator& sim, const std::string& text)
{
    if (text.empty()) return;
    const char command = text[0];
    const std::string digits = text.substr(1);
    // Without this check "G96x" would read as 96; instead it gets neither ACK nor NAK.
    const bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    const long rate = numeric ? std::atol(digits.c_str()) : 0;
    LineSettings& line = sim.Device().line;
    switch (command) {
    case 'G':
        if (numeric) sim.Send(std::string(1, static_cast<char>(Accepts(rate) ? wire::ACK : wire::NAK)));
        return;
    case 'E':
        if (numeric && Accepts(rate)) line.rate = rate;
        return;
    case 'A':
        if (!digits.empty()) return;
        if (sim.Device().statusCode == 0xEEEF)
            line.rate = 115200;
        else if (sim.Device().statusCode == 0xFEFF)
            line.rate = 38400;
        return;
    case 'I':
        if (digits.empty()) line.rate = m_ownRate;
        return;
    default: return;
    }
}

}  // namespace devsim

#pragma once
// The loader's link-rate frames, as firmware flashing uses them:
//   SYN 'G' rate CR  may the link run at this rate? ACK for the rates the loader
//                    takes, NAK for the others (answered at the current rate)
//   SYN 'E' rate CR  switch to that rate (a rate it does not take is ignored)
//   SYN 'A' CR       switch to the loader's fixed link: 115200 for status code
//                    0xEEEF, 38400 for 0xFEFF, else ignored
//   SYN 'I' CR       end: back to the device's own rate
// The status frame itself (answered at the device's own rate and framing only)
// is the simulator's core exchange.
#include <cstdint>

#include "tools/devsim/DeviceSimulator.h"

namespace devsim {

class SimConnection {
public:
    // Registers the handler; the loader takes the standard rates up to maxRate.
    explicit SimConnection(DeviceSimulator& sim, long maxRate = 921600);

    // The rate the loader would answer 'G' with ACK.
    bool Accepts(long rate) const;

private:
    void Take(DeviceSimulator& sim, const std::string& text);

    long m_maxRate;
    long m_ownRate = 0;
};

}  // namespace devsim

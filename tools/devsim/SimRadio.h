#pragma once
// The radio identity of a cordless device: the Base ID ("BASEID") and radio
// country code ("RADCOD") settings, which the device takes a new value for only
// in the menu command right after the unlock command; a write at any other time
// is refused as a value out of range (ENQ). Queries answer as for any setting.
//
// A firmware load (the hex loader's end record) restarts the device: it clears
// its identity, hears and says nothing for the profile's reset silence, and
// comes back at the profile's reset line settings ([Radio] in the profile), or
// at its own when the profile gives none.
//
//   SimHexLoader loader(sim);
//   SimRadio radio(sim, loader);   // after the loader, before Start
//   ... host flashes and writes the identity back ...
//   radio.Value("BASEID");
#include <atomic>
#include <string>
#include <vector>

#include "tools/devsim/DeviceSimulator.h"

namespace devsim {

class SimHexLoader;

class SimRadio {
public:
    // Takes over the menu handler (passing every other command to the one it
    // replaces) and watches the loader.
    SimRadio(DeviceSimulator& sim, SimHexLoader& loader);

    // The identity setting's current value (any thread); "<none>" when the
    // profile has no such setting.
    std::string Value(const std::string& tag) const;
    // Restarts seen, and identity writes refused for want of the unlock.
    int Restarts() const { return m_restarts; }
    int Refusals() const { return m_refusals; }

private:
    void Answer(DeviceSimulator& sim, const Frame& frame);
    std::string Watch(DeviceSimulator& sim, const std::string& bytes);
    void Restart(DeviceSimulator& sim);

    DeviceSimulator& m_sim;
    SimHexLoader& m_loader;
    DeviceSimulator::Handler m_next;
    LineSettings m_ownLine;
    bool m_unlocked = false;
    bool m_loadSeen = false;
    std::atomic<int> m_restarts{0};
    std::atomic<int> m_refusals{0};
};

}  // namespace devsim

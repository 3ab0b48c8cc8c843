/*
 * Answers non-menu and Y frames from the profile, which the handlers read through sim.Device() for
 * each frame instead of keeping a copy.
 */
#include "tools/devsim/SimIdentity.h"

#include "devcomm/WireConstants.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/MenuResponder.h"

namespace devsim {

std::string AnswerNonMenuCommand(const Profile& device, const std::string& text)
{
    if (text == ",DEVICETYPE" && !device.deviceType.empty()) return device.deviceType + static_cast<char>(wire::CR);
    return {};
}

// rfind from position 0 can match only at the start: "BOOT,12" gives 0 and silence, while "APP,12"
// or an empty type gives npos and is answered.
bool AnswersYFrames(const Profile& device) { return device.deviceType.rfind("BOOT,", 0) != 0; }

void InstallIdentityAnswers(DeviceSimulator& simulator)
{
    simulator.On(FrameKind::NonMenu, [](DeviceSimulator& sim, const Frame& frame) {
        sim.Send(AnswerNonMenuCommand(sim.Device(), frame.text));
    });
    simulator.On(FrameKind::Y, [](DeviceSimulator& sim, const Frame& frame) {
        if (AnswersYFrames(sim.Device())) sim.Send(AnswerMenuCommand(sim.Device(), frame.text));
    });
}

}  // namespace devsim

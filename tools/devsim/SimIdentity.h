#pragma once
// The device's side of being identified, beyond plain menu answers: the
// non-menu "DEVICETYPE" question on the empty channel, answered from the
// profile's DeviceType ("APP,12" while the application runs, "BOOT,12" in boot
// code), and boot code's silence on the Y channel, which only the application
// serves. Every menu question of an identification is answered by the menu
// responder from the profile's settings (an unknown tag with NAK), so no
// question goes unanswered and a host never waits out its time limit.
#include <string>

#include "tools/devsim/Profile.h"

namespace devsim {

class DeviceSimulator;

// The non-menu answer to "channel,command", or empty when the device has none.
std::string AnswerNonMenuCommand(const Profile& device, const std::string& text);

// Whether the device answers Y frames at all.
bool AnswersYFrames(const Profile& device);

// Registers the non-menu and Y handlers on the simulator.
void InstallIdentityAnswers(DeviceSimulator& simulator);

}  // namespace devsim

/*
 * Both overloads pick the command text by the flag and pass it to the device's SendMenuCommand;
 * they differ only in the handler for other input, and the caller learns just success or failure.
 */
#include "device/object/MenuBeep.h"

#include "devcomm/WireConstants.h"
#include "device/object/Device.h"

namespace {

constexpr DWORD kMenuBeepReplyMs = 1000;

const char* Command(bool on) { return on ? wire::menu::BeeperOnLower.text : wire::menu::BeeperOffLower.text; }

}  // namespace

BOOL SetMenuBeep(CDevice& device, bool on)
{
    CString answer;
    return device.SendMenuCommand(Command(on), answer, kMenuBeepReplyMs);
}

BOOL SetMenuBeep(CDevice& device, bool on, const std::function<void(const CString&)>& otherInput)
{
    CString answer;
    return device.SendMenuCommand(Command(on), answer, kMenuBeepReplyMs, otherInput);
}

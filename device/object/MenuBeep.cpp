#include "device/object/MenuBeep.h"

#include "devcomm/WireConstants.h"
#include "device/object/Device.h"

namespace {

constexpr DWORD kMenuBeepReplyMs = 1000;

}  // namespace

BOOL SetMenuBeep(CDevice& device, bool on)
{
    CString answer;
    return device.SendMenuCommand(on ? wire::menu::BeeperOnLower.text : wire::menu::BeeperOffLower.text, answer,
                                  kMenuBeepReplyMs);
}

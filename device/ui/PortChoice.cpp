/*
 * Records a chosen device under its stable name, first in the port object, then in the settings,
 * where it is written only if the stored name differs.
 */
#include "device/ui/PortChoice.h"

#include "device/port/PortList.h"
#include "device/port/SerComm.h"
#include "framework/qt/WinApp.h"

void KeepPortChoice(CSerComm& port, int number, const CString& device)
{
    if (number < 1 || device.IsEmpty()) return;
    const CString stable = StablePortName(device);
    port.SetPortDevice(number, stable);
    CWinApp* app = AfxGetApp();
    if (!app) return;
    CString entry;
    entry.Format("Com%dDevice", number);
    if (app->GetProfilePath("Settings", entry) != stable) app->WriteProfilePath("Settings", entry, stable);
}

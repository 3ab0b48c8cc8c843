#pragma once
// The port the user chose (in Preferences or the Comm Port Settings dialog)
// stays with its device: "Com%dDevice" in section "Settings" names it by its
// stable name, so that COMn reaches the same scanner when adapters come and go.
#include "framework/CString.h"

class CSerComm;

// Keeps device as the one behind "COMn", in the port object and the settings.
void KeepPortChoice(CSerComm& port, int number, const CString& device);

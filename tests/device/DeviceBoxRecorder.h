#pragma once
// The device layer shows its message boxes through the installed boxes
// (services/MessageBoxes.h). This recorder installs the program's Qt boxes, as
// the program does at start-up, so that it records what the device code shows.
#include "framework/qt/MessageBox.h"
#include "services/qt/QtMessageBoxes.h"

class DeviceBoxRecorder : public MessageBoxRecorder {
public:
    DeviceBoxRecorder() { InstallQtMessageBoxes(); }
};

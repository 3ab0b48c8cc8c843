#pragma once
// The Qt windows of the device operations: the step window, the device chooser
// and the flash file dialog behind IOperationWindows.

// Installs them for good (the program at start-up, a test before it opens them).
// Needs the QApplication for the windows they make.
void InstallDeviceWindows();

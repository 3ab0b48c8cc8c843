#pragma once
// The Qt implementation of the shell services that the layers below the program
// call: the progress window, the status box, the message boxes and the message
// pump.

// Makes CProgressDlg and CStatusBoxDlg show real windows from now on. Needs the
// QApplication for the windows it makes.
void InstallQtShellWindows();

// The windows, the message boxes and the Qt message pump together, as the
// program installs them at start-up.
void InstallQtShellServices();

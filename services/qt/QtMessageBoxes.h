#pragma once
// The shell's message boxes over the framework's one message-box function, so
// a box asked for below the program is shown, recorded and answered as every
// other box of the program.

// Makes ShowMessageBox show AfxMessageBox's box from now on.
void InstallQtMessageBoxes();

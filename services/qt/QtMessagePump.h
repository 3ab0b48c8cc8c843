#pragma once
// The shell's message pump over Qt's event loop. Once installed,
// PumpPendingMessages processes the events waiting in the UI thread's queue and
// returns when none is left, never waiting for one; an ESC key press among them
// sets g_bEscapeAbort = 1, and the key still reaches the widget it was meant for.

// Needs the QApplication; without one the pump does nothing.
void InstallQtMessagePump();

// The pump itself, for a caller that wants it without the hook.
void QtPumpPendingMessages();

#pragma once
// The widget behind a ToolkitWindow, and the handle of a widget: the one place
// the handle and the widget meet.
#include "services/ToolkitWindow.h"

class QWidget;

inline ToolkitWindow* ToToolkitWindow(QWidget* widget) { return reinterpret_cast<ToolkitWindow*>(widget); }

inline QWidget* ToWidget(ToolkitWindow* window) { return reinterpret_cast<QWidget*>(window); }

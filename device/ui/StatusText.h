#pragma once
// The optional status window of the connection operations: a label, an edit or
// a button shows the text as its own, any other window as its title.
#include "framework/CString.h"

class QWidget;

void SetStatusText(QWidget* window, const CString& text);

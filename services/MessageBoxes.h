#pragma once
// The message boxes the layers below the program show: the bitmaps' file and
// clipboard failures, the port's and the device operations' failures and
// questions (a flash's retry, a boot load's warnings). They know the boxes only
// through this interface; the program installs the real ones at start-up
// (services/qt, over the one message-box function), a test installs them
// offscreen. Until then a box shows nothing and is answered with its default
// button, so a caller goes on as if the user had pressed Enter.
#include "framework/CString.h"
#include "framework/MessageBoxTypes.h"
#include "framework/Types.h"

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // A modal box; the button chosen. An empty caption is the application's title.
    virtual int Show(const CString& text, UINT type, const CString& caption) = 0;
};

// Installs the boxes and returns the ones they replace; null brings back the
// silent ones. Not owned.
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);
IMessageBoxes* GetMessageBoxes();

// A box from the installed boxes, or its default answer without one.
int ShowMessageBox(const CString& text, UINT type = MB_OK, const CString& caption = CString());

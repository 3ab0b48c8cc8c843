/*
 * Forwards message-box requests to AfxMessageBox through one static object, which stays valid for
 * as long as the installed pointer may be used.
 */
#include "services/qt/QtMessageBoxes.h"

#include "framework/qt/MessageBox.h"
#include "services/MessageBoxes.h"

namespace {

class QtMessageBoxes : public IMessageBoxes {
public:
    int Show(const CString& text, UINT type, const CString& caption) override
    {
        return AfxMessageBox(text, type, caption);
    }
};

}  // namespace

void InstallQtMessageBoxes()
{
    static QtMessageBoxes boxes;
    SetMessageBoxes(&boxes);
}

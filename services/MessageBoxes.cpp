/*
 * Holds one pointer to the installed boxes, read afresh for each request; while it is null, the
 * answer comes from the type alone.
 */
#include "services/MessageBoxes.h"

#include <utility>

namespace {

IMessageBoxes*& Installed()
{
    static IMessageBoxes* boxes = nullptr;
    return boxes;
}

}  // namespace

IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes) { return std::exchange(Installed(), boxes); }

IMessageBoxes* GetMessageBoxes() { return Installed(); }

int ShowMessageBox(const CString& text, UINT type, const CString& caption)
{
    if (IMessageBoxes* boxes = Installed()) return boxes->Show(text, type, caption);
    return MessageBoxDefaultAnswer(type);
}

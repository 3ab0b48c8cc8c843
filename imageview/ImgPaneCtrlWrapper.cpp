/*
 * Both calls do nothing until a live control is attached; DisplayFile then overwrites the caller's
 * string with whatever the argument list holds after the call.
 */
#include "imageview/ImgPaneCtrlWrapper.h"

#include "framework/qt/ControlContainer.h"
#include "imgpane/ImgPaneCtrlIds.h"

ORV_IMPLEMENT_CREATABLE_CLASS(C_ImgPaneCtrl, CObject)

void C_ImgPaneCtrl::MoveWindow(const QRect& place, BOOL repaint)
{
    if (!m_pControl) return;
    m_pControl->setGeometry(place);
    if (repaint) m_pControl->update();
}

void C_ImgPaneCtrl::DisplayFile(QString* fileName)
{
    if (!m_pControl || !fileName) return;
    QVariantList args{*fileName};
    InvokeHelper(m_pControl, kDispIdDisplayFile, DISPATCH_METHOD, args);
    *fileName = args.value(0).toString();
}

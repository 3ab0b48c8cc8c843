#pragma once
// C_ImgPaneCtrl: the program's wrapper of the image display control
// ImgPaneCtrl, bound to the control a dialog made from its class identifier;
// it forwards DisplayFile to the control's automation interface.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "framework/CObject.h"
#include "framework/Types.h"

class C_ImgPaneCtrl : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(C_ImgPaneCtrl)
public:
    C_ImgPaneCtrl() = default;

    // Binds the wrapper to the control window (null: to none).
    void Attach(QWidget* control) { m_pControl = control; }
    QWidget* GetControl() const { return m_pControl; }
    // The control moved to the rectangle of its parent, repainted when asked.
    void MoveWindow(const QRect& place, BOOL repaint = TRUE);

    // Calls the control's DisplayFile with the string by reference; no result
    // or error comes back (a file the control cannot load leaves it as it was).
    void DisplayFile(QString* fileName);

private:
    QPointer<QWidget> m_pControl;
};

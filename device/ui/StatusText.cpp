/*
 * Puts a text into whatever widget it is given, trying label, edit and button in turn before
 * falling back to the window title; a null window is ignored.
 */
#include "device/ui/StatusText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "framework/qt/QtText.h"

void SetStatusText(QWidget* window, const CString& text)
{
    if (!window) return;
    const QString value = ToQString(text);
    if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(window))
        line->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(window))
        button->setText(value);
    else
        window->setWindowTitle(value);
}

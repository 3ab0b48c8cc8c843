#include "services/qt/WidgetReport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "framework/gui/QtText.h"

CWidgetReport::CWidgetReport(QWidget* statusText, QWidget* progressBar)
    : m_pStatusText(statusText), m_pBar(qobject_cast<QProgressBar*>(progressBar))
{}

CWidgetReport::~CWidgetReport() { HoldMouse(false); }

void CWidgetReport::SetRange(int lower, int upper)
{
    if (m_pBar) m_pBar->setRange(lower, upper);
}

void CWidgetReport::SetPosition(int position)
{
    if (m_pBar) m_pBar->setValue(position);
}

void CWidgetReport::SetStepText(int, const CString&) {}

void CWidgetReport::SetStatusText(const CString& text) { ShowStatusText(m_pStatusText, text); }

void CWidgetReport::HoldMouse(bool hold)
{
    if (hold && !m_pHeld && m_pStatusText && m_pStatusText->isVisible()) {
        m_pHeld = m_pStatusText;
        m_pHeld->grabMouse();
    } else if (!hold && m_pHeld) {
        m_pHeld->releaseMouse();
        m_pHeld = nullptr;
    }
}

void CWidgetReport::ShowStatusText(QWidget* window, const CString& text)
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

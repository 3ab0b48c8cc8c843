#include "framework/gui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

ClipboardHook& Hook()
{
    static ClipboardHook hook;
    return hook;
}

bool Allowed(ClipboardStep step) { return !Hook() || Hook()(step); }

}  // namespace

ClipboardHook SetClipboardHook(ClipboardHook hook)
{
    ClipboardHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool CClipboard::Open()
{
    if (m_bOpen) return true;
    if (!qGuiApp || !QGuiApplication::clipboard() || !Allowed(ClipboardStep::Open)) return false;
    m_bOpen = true;
    return true;
}

bool CClipboard::Empty()
{
    if (!m_bOpen || !Allowed(ClipboardStep::Empty)) return false;
    QGuiApplication::clipboard()->clear();
    return true;
}

const QMimeData* CClipboard::Data() const { return m_bOpen ? QGuiApplication::clipboard()->mimeData() : nullptr; }

bool CClipboard::SetData(QMimeData* data)
{
    if (!m_bOpen) {
        delete data;
        return false;
    }
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

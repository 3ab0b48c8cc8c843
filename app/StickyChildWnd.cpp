#include "app/StickyChildWnd.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "app/CaptureApp.h"
#include "framework/qt/WinApp.h"
#include "framework/qt/WindowPlace.h"

namespace {

int g_nStickyFrames = 0;

int Read(const CString& key, const char* suffix, int defaultValue)
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt(CCaptureApp::kSettings, key + suffix, defaultValue) : defaultValue;
}

void Write(const CString& key, const char* suffix, int value)
{
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(CCaptureApp::kSettings, key + suffix, value);
}

}  // namespace

CStickyChildWnd::CStickyChildWnd(QWidget* parent) : CMDIChildWnd(parent)
{
    m_strKey.Format("Child%d", ++g_nStickyFrames);
    const int shown = Read(m_strKey, "View", kNotStored);
    m_bShown = shown == kNotStored ? 1 : shown;
    const int left = Read(m_strKey, "Left", 0);
    const int top = Read(m_strKey, "Top", 0);
    const int right = Read(m_strKey, "Right", 0);
    const int bottom = Read(m_strKey, "Bottom", 0);
    m_rcRestored = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    m_nShowCmd = Read(m_strKey, "State", kShowNormal);
    if (right - left > 0) setGeometry(left, top, right - left, bottom - top);
}

CStickyChildWnd::~CStickyChildWnd()
{
    Write(m_strKey, "Left", m_rcRestored.left());
    Write(m_strKey, "Top", m_rcRestored.top());
    Write(m_strKey, "Right", m_rcRestored.left() + m_rcRestored.width());
    Write(m_strKey, "Bottom", m_rcRestored.top() + m_rcRestored.height());
    Write(m_strKey, "View", m_bShown);
    Write(m_strKey, "State", m_nShowCmd);
    --g_nStickyFrames;
}

void CStickyChildWnd::ShowStored()
{
    switch (m_nShowCmd) {
    case kShowMaximized: showMaximized(); break;
    case kShowMinimized: showMinimized(); break;
    default: showNormal(); break;
    }
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    activateWindow();
}

void CStickyChildWnd::InitialShow()
{
    // The MDI area gives a window it is handed a place of its own: the stored one
    // goes back now, inside the area as it is on this screen.
    if (m_rcRestored.width() > 0) {
        QMdiArea* area = mdiArea();
        const bool laidOut = area && area->isVisible() && !area->viewport()->size().isEmpty();
        if (laidOut) m_rcRestored = KeptInside(m_rcRestored, area->viewport()->rect());
        setGeometry(m_rcRestored);
    }
    if (m_bShown) ShowStored();
    if (CView* view = GetActiveView()) view->OnInitialUpdate();
    m_bTracking = TRUE;
}

void CStickyChildWnd::SetVisible(BOOL show)
{
    m_bShown = show ? 1 : 0;
    if (show)
        ShowStored();
    else
        hide();
}

void CStickyChildWnd::closeEvent(QCloseEvent* event)
{
    m_bShown = FALSE;
    hide();
    event->ignore();
}

void CStickyChildWnd::Track()
{
    if (!m_bTracking || !isVisible()) return;
    m_nShowCmd = isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal;
    // A sub-window's geometry is already in the MDI area's coordinates.
    if (m_nShowCmd == kShowNormal) m_rcRestored = geometry();
}

void CStickyChildWnd::moveEvent(QMoveEvent* event)
{
    CMDIChildWnd::moveEvent(event);
    Track();
}

void CStickyChildWnd::changeEvent(QEvent* event)
{
    CMDIChildWnd::changeEvent(event);
    // A sub-window is resized for maximising or minimising while it is hidden,
    // where nothing is recorded: the new state is taken from the change itself.
    if (event->type() == QEvent::WindowStateChange) Track();
}

void CStickyChildWnd::resizeEvent(QResizeEvent* event)
{
    CMDIChildWnd::resizeEvent(event);
    Track();
}

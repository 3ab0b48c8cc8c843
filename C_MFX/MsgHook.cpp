#include "C_MFX/MsgHook.h"

#include <QObject>

ORV_IMPLEMENT_RUNTIME_CLASS(CMsgHook, CObject)

namespace {

// The event under way on this (the UI) thread.
const CMsgHook::Message* g_currentMessage = nullptr;

}  // namespace

// The Qt side of one hook: Qt runs the filters of an object most recent first,
// which is the order of the chain.
class CMsgHook::Filter : public QObject {
public:
    explicit Filter(CMsgHook* hook) : m_hook(hook) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_hook->m_pHookedObject) return false;
        const Message message{m_hook->m_pHookedWnd, event, event->type()};
        const Message* outer = g_currentMessage;
        g_currentMessage = &message;
        const bool handled = m_hook->WindowProc(event);
        g_currentMessage = outer;
        return handled;
    }

private:
    CMsgHook* m_hook;
};

CMsgHook::CMsgHook() : m_pFilter(std::make_unique<Filter>(this)) {}

CMsgHook::~CMsgHook()
{
    if (m_pHookedWnd) HookWindow(nullptr);
}

BOOL CMsgHook::HookWindow(QWidget* wnd)
{
    // Installing twice would make the chain run in a circle: leave first.
    if (m_pHookedWnd) CMsgHookMap::GetHookMap().Remove(this);
    if (wnd) CMsgHookMap::GetHookMap().Add(wnd, this);
    return TRUE;
}

bool CMsgHook::WindowProc(QEvent* event)
{
    m_msgCurrent = Message{m_pHookedWnd, event, event->type()};
    return false;
}

bool CMsgHook::Default()
{
    const Message* message = g_currentMessage;
    return message ? CMsgHook::WindowProc(message->event) : false;
}

const CMsgHook::Message* CMsgHook::CurrentMessage() { return g_currentMessage; }

CMsgHookMap& CMsgHookMap::GetHookMap()
{
    static CMsgHookMap map;
    return map;
}

CMsgHook* CMsgHookMap::Lookup(const QWidget* wnd) const
{
    auto it = m_chains.find(wnd);
    return it == m_chains.end() ? nullptr : it->second.first;
}

void CMsgHookMap::Add(QWidget* wnd, CMsgHook* hook)
{
    const QObject* key = wnd;
    Chain& chain = m_chains[key];
    hook->m_pNextHook = chain.first;
    hook->m_pHookedWnd = wnd;
    hook->m_pHookedObject = wnd;
    // A widget signals its destruction before it sends its last events.
    if (!chain.first)
        chain.destroyed = QObject::connect(wnd, &QObject::destroyed, [this](QObject* gone) { RemoveAllOf(gone); });
    chain.first = hook;
    wnd->installEventFilter(hook->m_pFilter.get());
}

void CMsgHookMap::Remove(CMsgHook* hook)
{
    auto it = m_chains.find(hook->m_pHookedObject);
    if (it != m_chains.end()) {
        Chain& chain = it->second;
        if (chain.first == hook) {
            chain.first = hook->m_pNextHook;
        } else {
            for (CMsgHook* h = chain.first; h; h = h->m_pNextHook)
                if (h->m_pNextHook == hook) {
                    h->m_pNextHook = hook->m_pNextHook;
                    break;
                }
        }
        if (!chain.first) {
            QObject::disconnect(chain.destroyed);
            m_chains.erase(it);
        }
    }
    // Called while the widget is destroyed too: only its QObject part is left
    // then, and Qt drops the filters of a destroyed object by itself.
    hook->m_pHookedObject->removeEventFilter(hook->m_pFilter.get());
    hook->m_pHookedWnd = nullptr;
    hook->m_pHookedObject = nullptr;
    hook->m_pNextHook = nullptr;
}

void CMsgHookMap::RemoveAll(QWidget* wnd) { RemoveAllOf(wnd); }

void CMsgHookMap::RemoveAllOf(const QObject* object)
{
    for (auto it = m_chains.find(object); it != m_chains.end(); it = m_chains.find(object))
        Remove(it->second.first);
}

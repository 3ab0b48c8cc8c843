#pragma once
// Message hooks: an object that is not a window sees, handles or passes on the
// events of a widget that somebody else owns, without deriving from its class.
// Any number of hooks can sit on one widget; each is a Qt event filter, so they
// run as a chain in front of the widget's own event handling, the most recently
// installed first. CMsgHookMap keeps each widget's chain (its first hook and
// the links to the earlier ones).
//
// A hook leaves its widget when it is unhooked, when it is destroyed, or when
// the widget goes (every hook of a destroyed widget is unhooked).
//
//   class CBeepHook : public CMsgHook {
//       bool WindowProc(QEvent* event) override {
//           if (event->type() == QEvent::MouseButtonPress) QApplication::beep();
//           return CMsgHook::WindowProc(event);  // and pass it on
//       }
//   };
//   hook.HookWindow(widget);
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#include "framework/CObject.h"
#include "framework/Types.h"

class CMsgHook : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CMsgHook)
public:
    // The event a hook handles, with the widget it was sent to.
    struct Message {
        QWidget* hwnd = nullptr;
        QEvent* event = nullptr;
        QEvent::Type message = QEvent::None;
    };

    CMsgHook();
    // A hook still installed leaves its widget's chain first.
    ~CMsgHook() override;
    CMsgHook(const CMsgHook&) = delete;
    CMsgHook& operator=(const CMsgHook&) = delete;

    // With a widget: this hook goes to the head of the widget's chain (leaving
    // the chain it was on first). With null: it leaves the chain it is on.
    // Always TRUE.
    virtual BOOL HookWindow(QWidget* wnd);
    BOOL IsHooked() const { return m_pHookedWnd != nullptr; }
    QWidget* HookedWnd() const { return m_pHookedWnd; }
    // The hook of the same widget installed before this one, or null.
    CMsgHook* NextHook() const { return m_pNextHook; }

    // What the hook makes of an event of its widget: true when handled there
    // (the event goes no further), false to pass it on, to the next hook and
    // after the last one to the widget itself. The base records the event in
    // the hook's current-message record and passes it on.
    virtual bool WindowProc(QEvent* event);
    // Passes the event now being dispatched on through the base WindowProc of
    // this hook; handlers of derived hooks end with it.
    bool Default();

    // The event this hook last handled (its widget, the event and its type).
    const Message& LastMessage() const { return m_msgCurrent; }
    // The event under way on this thread, null outside a hook's handling.
    // Saved around each dispatch, so a nested event does not lose the outer one.
    static const Message* CurrentMessage();

private:
    friend class CMsgHookMap;
    class Filter;

    std::unique_ptr<Filter> m_pFilter;
    QWidget* m_pHookedWnd = nullptr;
    QObject* m_pHookedObject = nullptr;  // the same widget, as the destroyed signal names it
    CMsgHook* m_pNextHook = nullptr;
    Message m_msgCurrent;
};

// The chains of all hooked widgets: widget -> its first (most recent) hook.
// One map for the process, on the UI thread.
class CMsgHookMap {
public:
    static CMsgHookMap& GetHookMap();

    // hook becomes the widget's first hook.
    void Add(QWidget* wnd, CMsgHook* hook);
    // hook leaves the chain of the widget it is on.
    void Remove(CMsgHook* hook);
    // Unhooks every hook of the widget.
    void RemoveAll(QWidget* wnd);
    // The widget's first hook, or null when it has none.
    CMsgHook* Lookup(const QWidget* wnd) const;

private:
    CMsgHookMap() = default;
    void RemoveAllOf(const QObject* object);

    struct Chain {
        CMsgHook* first = nullptr;
        QMetaObject::Connection destroyed;
    };
    std::map<const QObject*, Chain> m_chains;
};

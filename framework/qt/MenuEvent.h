#pragma once
// What the frame tells itself about its menus, so that hooks on the frame (the
// menu manager) see it: a popup about to open, sent after the update rules have
// set its items, and the menu closing.
#include <QEvent>
#include <QMenu>

class CMenuEvent : public QEvent {
public:
    static QEvent::Type InitMenuPopup()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    static QEvent::Type MenuClosed()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // index: the popup's place in the menu bar or menu that holds it.
    CMenuEvent(QEvent::Type type, QMenu* popup, int index) : QEvent(type), m_popup(popup), m_index(index) {}

    QMenu* Popup() const { return m_popup; }
    int Index() const { return m_index; }

private:
    QMenu* m_popup;
    int m_index;
};

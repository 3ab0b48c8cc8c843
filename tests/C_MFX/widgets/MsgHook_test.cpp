// Message hooks on real widgets: the order of a chain, removal from its head,
// middle and tail, widgets and hooks that go while hooked, and the record of
// the event under way.
#include "C_MFX/MsgHook.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "tests/framework/qt/QtTestMain.h"

namespace {

const QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::User + 11);
const QEvent::Type kInner = static_cast<QEvent::Type>(QEvent::User + 12);

using Log = std::vector<std::string>;

class LoggingWidget : public QWidget {
public:
    explicit LoggingWidget(Log* log) : m_log(log) {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kPing) m_log->push_back("widget");
        return QWidget::event(e);
    }

private:
    Log* m_log;
};

// Logs the pings it sees under its name; handles them itself when told to.
class NamedHook : public CMsgHook {
public:
    NamedHook(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool handle = false;
    int destroySeen = 0;

    bool WindowProc(QEvent* e) override
    {
        if (e->type() == QEvent::Destroy) ++destroySeen;
        if (e->type() != kPing) return CMsgHook::WindowProc(e);
        m_log->push_back(m_name);
        if (handle) return true;
        return Default();
    }

private:
    Log* m_log;
    std::string m_name;
};

Log Ping(QWidget* w, Log* log)
{
    log->clear();
    QEvent e(kPing);
    QApplication::sendEvent(w, &e);
    return *log;
}

}  // namespace

TEST(MsgHook, TheLatestHookSeesAnEventFirstAndRemovalRelinksTheChain)
{
    Log log;
    LoggingWidget widget(&log);
    NamedHook a(&log, "A"), b(&log, "B"), c(&log, "C");
    EXPECT_TRUE(a.HookWindow(&widget));
    EXPECT_TRUE(b.HookWindow(&widget));
    CMsgHookMap& map = CMsgHookMap::GetHookMap();
    EXPECT_EQ(map.Lookup(&widget), &b);
    EXPECT_EQ(b.NextHook(), &a);
    EXPECT_EQ(a.NextHook(), nullptr);
    EXPECT_EQ(Ping(&widget, &log), Log({"B", "A", "widget"}));

    // A hook that handles the event ends its way there.
    b.handle = true;
    EXPECT_EQ(Ping(&widget, &log), Log({"B"}));
    b.handle = false;

    // The middle of three: the chain closes over it.
    c.HookWindow(&widget);
    EXPECT_EQ(Ping(&widget, &log), Log({"C", "B", "A", "widget"}));
    b.HookWindow(nullptr);
    EXPECT_FALSE(b.IsHooked());
    EXPECT_EQ(c.NextHook(), &a);
    EXPECT_EQ(Ping(&widget, &log), Log({"C", "A", "widget"}));

    // The last of the chain, then its head: the widget alone again.
    a.HookWindow(nullptr);
    EXPECT_EQ(map.Lookup(&widget), &c);
    EXPECT_EQ(c.NextHook(), nullptr);
    c.HookWindow(nullptr);
    EXPECT_EQ(map.Lookup(&widget), nullptr);
    EXPECT_EQ(Ping(&widget, &log), Log({"widget"}));

    // Hooked again, on another widget: it leaves the first one's chain.
    LoggingWidget other(&log);
    a.HookWindow(&widget);
    a.HookWindow(&other);
    EXPECT_EQ(map.Lookup(&widget), nullptr);
    EXPECT_EQ(map.Lookup(&other), &a);
    EXPECT_EQ(Ping(&widget, &log), Log({"widget"}));
    EXPECT_EQ(Ping(&other, &log), Log({"A", "widget"}));
    EXPECT_EQ(a.LastMessage().hwnd, &other);
    EXPECT_EQ(a.LastMessage().message, kPing);
    EXPECT_TRUE(a.IsKindOf(ORV_RUNTIME_CLASS(CMsgHook)));
}

TEST(MsgHook, AWidgetThatGoesTakesItsHooksOffFirst)
{
    Log log;
    NamedHook a(&log, "A"), b(&log, "B");
    {
        auto widget = std::make_unique<LoggingWidget>(&log);
        a.HookWindow(widget.get());
        b.HookWindow(widget.get());
    }
    EXPECT_FALSE(a.IsHooked());
    EXPECT_FALSE(b.IsHooked());
    EXPECT_EQ(a.NextHook(), nullptr);
    // Unhooked before the widget's last event reached them.
    EXPECT_EQ(a.destroySeen + b.destroySeen, 0);

    // A hook can go on to another widget, and can be unhooked again harmlessly.
    LoggingWidget next(&log);
    a.HookWindow(&next);
    EXPECT_EQ(Ping(&next, &log), Log({"A", "widget"}));
    a.HookWindow(nullptr);
    a.HookWindow(nullptr);
}

TEST(MsgHook, AHookThatGoesWhileInstalledLeavesItsChain)
{
    Log log;
    LoggingWidget widget(&log);
    NamedHook a(&log, "A"), c(&log, "C");
    a.HookWindow(&widget);
    {
        NamedHook b(&log, "B");
        b.HookWindow(&widget);
        c.HookWindow(&widget);
    }
    EXPECT_EQ(c.NextHook(), &a);
    EXPECT_EQ(Ping(&widget, &log), Log({"C", "A", "widget"}));
    {
        NamedHook head(&log, "head");
        head.HookWindow(&widget);
    }
    EXPECT_EQ(CMsgHookMap::GetHookMap().Lookup(&widget), &c);
    EXPECT_EQ(Ping(&widget, &log), Log({"C", "A", "widget"}));
}

TEST(MsgHook, TheEventUnderWayIsKeptAcrossANestedOne)
{
    // On a ping the hook sends another event to its widget and notes what the
    // record holds inside it and after it.
    class NestingHook : public CMsgHook {
    public:
        const QEvent* innerSeen = nullptr;
        const QEvent* outerAfter = nullptr;
        const QEvent* outer = nullptr;

        bool WindowProc(QEvent* e) override
        {
            if (e->type() == kPing) {
                outer = e;
                QEvent inner(kInner);
                QApplication::sendEvent(HookedWnd(), &inner);
                outerAfter = CurrentMessage()->event;
            } else if (e->type() == kInner) {
                innerSeen = CurrentMessage()->event;
                EXPECT_EQ(CurrentMessage()->hwnd, HookedWnd());
                EXPECT_EQ(CurrentMessage()->message, kInner);
            }
            return Default();
        }
    };
    Log log;
    LoggingWidget widget(&log);
    NestingHook hook;
    hook.HookWindow(&widget);
    EXPECT_EQ(CMsgHook::CurrentMessage(), nullptr);
    EXPECT_EQ(Ping(&widget, &log), Log({"widget"}));
    EXPECT_NE(hook.innerSeen, nullptr);
    EXPECT_NE(hook.innerSeen, hook.outer);
    EXPECT_EQ(hook.outerAfter, hook.outer);
    EXPECT_EQ(CMsgHook::CurrentMessage(), nullptr);
    // Default recorded the outer ping last.
    EXPECT_EQ(hook.LastMessage().message, kPing);
}

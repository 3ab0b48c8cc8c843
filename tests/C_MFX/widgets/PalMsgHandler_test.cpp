// The palette handler on a frame with an image view: activation reaches the
// view's palette through the frame's handler, a palette change goes to every
// view, the focus realises and still reaches the view.
#include "C_MFX/PalMsgHandler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>

#include <vector>

#include "C_MFX/palette/MfxPalette.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MDIFrameWnd.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// Realises as a palette display would, reporting a chosen number of changed entries.
class RecordingHandler : public CPalMsgHandler {
public:
    std::vector<BOOL> realised;  // the foreground flag of each call
    int changes = 0;
    int DoRealizePalette(BOOL foreground) override
    {
        realised.push_back(foreground);
        CPalMsgHandler::DoRealizePalette(foreground);
        return m_pPalette ? changes : 0;
    }
};

class FocusView : public CView {
public:
    int focusIns = 0;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        ++focusIns;
        CView::focusInEvent(e);
    }
};

struct Fixture {
    CMDIFrameWnd frame;
    RecordingHandler frameHandler;
    CMDIChildWnd* child = new CMDIChildWnd;
    FocusView* view = new FocusView;
    CMfxPalette palette;
    RecordingHandler viewHandler;

    Fixture()
    {
        child->SetView(view);
        frame.MDIClient()->addSubWindow(child);
        child->show();
        frame.MDIClient()->setActiveSubWindow(child);
        const PALETTEENTRY entries[] = {{1, 2, 3, 0}};
        palette.CreatePalette(entries);
        frameHandler.HookWindow(&frame);
        viewHandler.m_pPalette = &palette;
        viewHandler.HookWindow(view);
    }
    void Send(QWidget* to, QEvent::Type type)
    {
        CPaletteEvent e(type, &frame);
        QApplication::sendEvent(to, &e);
    }
};

}  // namespace

TEST(PalMsgHandler, TheFramePassesActivationToItsActiveViewAndChangesToEveryView)
{
    Fixture f;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f.frame, &activate);
    EXPECT_EQ(f.frameHandler.realised, std::vector<BOOL>({TRUE}));
    EXPECT_EQ(f.viewHandler.realised, std::vector<BOOL>({TRUE}));

    f.frameHandler.realised.clear();
    f.viewHandler.realised.clear();
    f.Send(&f.frame, CPaletteEvent::PaletteChanged());
    EXPECT_EQ(f.frameHandler.realised, std::vector<BOOL>({FALSE}));
    EXPECT_EQ(f.viewHandler.realised, std::vector<BOOL>({FALSE}));

    // A view is no window: what reaches it goes no further.
    f.viewHandler.realised.clear();
    f.Send(f.view, CPaletteEvent::QueryNewPalette());
    EXPECT_EQ(f.viewHandler.realised, std::vector<BOOL>({TRUE}));

    // A frame whose own palette changed entries keeps the question to itself.
    f.frameHandler.m_pPalette = &f.palette;
    f.frameHandler.changes = 3;
    f.viewHandler.realised.clear();
    QApplication::sendEvent(&f.frame, &activate);
    f.Send(&f.frame, CPaletteEvent::PaletteChanged());
    EXPECT_TRUE(f.viewHandler.realised.empty());
}

TEST(PalMsgHandler, TheFocusRealisesInTheForegroundAndStillReachesTheView)
{
    Fixture f;
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(f.view, &focus);
    EXPECT_EQ(f.viewHandler.realised, std::vector<BOOL>({TRUE}));
    EXPECT_EQ(f.view->focusIns, 1);
}

TEST(PalMsgHandler, NoPaletteOrAnEmptyOneRealisesNothing)
{
    CPalMsgHandler handler;
    EXPECT_EQ(handler.DoRealizePalette(TRUE), 0);
    CMfxPalette empty;
    handler.m_pPalette = &empty;
    EXPECT_EQ(handler.DoRealizePalette(TRUE), 0);
    EXPECT_TRUE(handler.OnQueryNewPalette());  // not installed: nothing to ask
    EXPECT_TRUE(handler.IsKindOf(ORV_RUNTIME_CLASS(CMsgHook)));
}

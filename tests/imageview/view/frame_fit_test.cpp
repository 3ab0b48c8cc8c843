// The image window's frame around its picture on the offscreen platform: just
// large enough for the zoomed picture (the whole of it in the view, no scroll
// bars), never narrower than its title, cut at the MDI area's edges, and left
// alone when maximised.
#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"

using namespace imageviewtest;

namespace {

class FrameFit : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_frame->resize(1000, 760);
        QApplication::processEvents();
    }
    static QMdiSubWindow* FrameOf(CImgView* view) { return qobject_cast<QMdiSubWindow*>(view->GetParentFrame()); }
    // The part of the title bar that the title's text gets.
    static int TitleRoom(QMdiSubWindow* frame)
    {
        QStyleOptionTitleBar option;
        option.initFrom(frame);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = frame->windowFlags();
        option.titleBarState = int(frame->windowState());
        option.rect = QRect(0, 0, frame->width(), frame->contentsMargins().top());
        return frame->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, frame).width();
    }
    static int TitleText(QMdiSubWindow* frame)
    {
        return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(frame->windowTitle());
    }
};

TEST_F(FrameFit, ASmallPictureShowsWholeAndItsTitleFits)
{
    for (const QSize size : {QSize(64, 48), QSize(16, 12)}) {
        SCOPED_TRACE(size.width());
        CDibDoc* document = Ramp(size.width(), size.height());
        CImgView* view = ViewOf(document);
        QMdiSubWindow* frame = FrameOf(view);
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
        ASSERT_TRUE(frame->isVisible());
        const CSize zoomed = view->GetZoomedSize();
        // The whole picture in the view's client area, without scroll bars, and
        // the frame no taller than it needs.
        const CSize client = view->GetClientSize();
        EXPECT_GE(client.cx, zoomed.cx);
        EXPECT_EQ(client.cy, zoomed.cy);
        EXPECT_EQ(view->size(),
                  frame->size() - QSize(frame->contentsMargins().left() + frame->contentsMargins().right(),
                                        frame->contentsMargins().top() + frame->contentsMargins().bottom()));
        EXPECT_EQ(view->geometry().topLeft(), QPoint(frame->contentsMargins().left(), frame->contentsMargins().top()));
        // The title (a temporary file's path) shows whole.
        EXPECT_GE(TitleRoom(frame), TitleText(frame)) << frame->windowTitle().toStdString();
    }
}

TEST_F(FrameFit, TheFrameFollowsTheZoomAndStopsAtTheAreasEdges)
{
    CDibDoc* document = Ramp(300, 200);
    CImgView* view = ViewOf(document);
    QMdiSubWindow* frame = FrameOf(view);
    QApplication::processEvents();
    frame->move(0, 0);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    QApplication::processEvents();
    // 600 x 400: wider than the title, so exactly the picture.
    EXPECT_EQ(view->size(), QSize(600, 400));
    EXPECT_EQ(view->GetClientSize(), CSize(600, 400));

    // 1200 x 800 is more than the area: the frame ends at its edges and the view scrolls.
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    QApplication::processEvents();
    const QSize area = m_frame->MDIClient()->viewport()->size();
    EXPECT_EQ(frame->geometry().right(), area.width() - 1);
    EXPECT_EQ(frame->geometry().bottom(), area.height() - 1);
    const CSize client = view->GetClientSize();
    EXPECT_LT(client.cx, 1200);
    EXPECT_LT(client.cy, 800);

    // Back to zoom 1 from another place: the frame keeps its corner.
    frame->move(40, 30);
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_OUT));
    QApplication::processEvents();
    EXPECT_EQ(frame->pos(), QPoint(40, 30));
    EXPECT_EQ(view->size(), QSize(300, 200));

    // A maximised frame is left as it is.
    frame->showMaximized();
    QApplication::processEvents();
    const QSize maximised = frame->size();
    ASSERT_TRUE(Command(document, orv::res::ID_ZOOM_IN));
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), maximised);
}

}  // namespace

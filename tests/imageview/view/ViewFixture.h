#pragma once
// The image view in the program's frame: pictures in image windows, mouse
// events sent to the view as the window system sends them, and the status
// panes as the frame's idle update writes them.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "app/CommandCenterDlg.h"
#include "imageview/ImgView.h"
#include "resources/ResourceIds.h"
#include "tests/imageview/documents/ImageDocFixture.h"

namespace imageviewtest {

using imagedoctest::Bytes;

class ViewFixture : public imagedoctest::ImageDocFixture {
protected:
    // A gray ramp picture (pixel value (x + 3y) mod 256) in a window of its own.
    CDibDoc* Ramp(int width, int height)
    {
        Bytes gray(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                gray[size_t(y) * width + x] = BYTE((x + 3 * y) % 256);
        return Picture(gray, width, height);
    }
    static CImgView* ViewOf(CDocument* document) { return dynamic_cast<CImgView*>(document->GetFirstView()); }
    // The view's window large enough to show sides of size without scroll bars.
    static void Show(CImgView* view, int width, int height)
    {
        if (auto* frame = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame())) {
            frame->showNormal();
            frame->resize(frame->size() - view->size() + QSize(width, height));
        }
        QApplication::processEvents();
    }

    static void Mouse(CImgView* view, QEvent::Type type, CPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local(p.x, p.y);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, view->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    static void Press(CImgView* view, CPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(view, QEvent::MouseButtonPress, p, b);
    }
    static void Release(CImgView* view, CPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(view, QEvent::MouseButtonRelease, p, b);
    }
    static void Move(CImgView* view, CPoint p) { Mouse(view, QEvent::MouseMove, p); }
    static void Drag(CImgView* view, CPoint from, CPoint to)
    {
        Move(view, from);
        Press(view, from);
        Move(view, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        Move(view, to);
        Release(view, to);
    }

    CString Pane(UINT id)
    {
        m_frame->OnIdleUpdate();
        return FromQString(m_frame->Pane(id)->text());
    }
    // The Command Center, open as the user opens it.
    CCommandCenterDlg* CommandCenter()
    {
        if (!App().m_pCommandCenter) App().OpenCommandCenter(nullptr);
        return App().m_pCommandCenter;
    }
};

}  // namespace imageviewtest

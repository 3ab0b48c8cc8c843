// The accelerator table pressed key by key on the offscreen platform, in the
// frame alone and with an image window or the scan data window active: each
// key reaches its own shortcut and no other (Qt calls two claims on one key
// ambiguous and runs neither), and Ctrl+W pastes a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTest>

#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MainWindow.h"
#include "imageview/DibDoc.h"
#include "imaging/Dib.h"
#include "resources/AcceleratorResources.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// Every shortcut event of the application, kept from its receiver so that no
// command runs while the keys are walked.
class ShortcutEvents : public QObject {
public:
    struct Seen {
        QObject* receiver;
        bool ambiguous;
    };
    ShortcutEvents() { qApp->installEventFilter(this); }
    ~ShortcutEvents() override { qApp->removeEventFilter(this); }
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut) return false;
        seen.push_back({receiver, static_cast<QShortcutEvent*>(event)->isAmbiguous()});
        return true;
    }
};

// A 1-bit picture for the image window and the clipboard.
std::unique_ptr<CDib> Picture()
{
    const struct {
        BITMAPINFOHEADER header = DibInfoHeader(9, 5, 1);
        RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } mono;
    auto dib = std::make_unique<CDib>();
    EXPECT_TRUE(dib->Create(&mono.header, nullptr));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            dib->SetPixel(CPoint(x, y), (x + y) % 2 ? RGB(255, 255, 255) : 0);
    return dib;
}

class Accelerators : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ShowFrameWithTemplates());
        QApplication::setActiveWindow(m_frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void TearDown() override
    {
        App().CloseAllDocuments();
        MainFrameFixture::TearDown();
    }

    // A picture in an image window of its own, made the active window.
    CDibDoc* ImageWindow()
    {
        auto* document = new CDibDoc(Picture().release());
        CDocTemplate* bitmaps = App().m_pBitmapTemplate;
        document->SetPathName("/nonexistent/PICTURE.BMP", FALSE);
        bitmaps->AddDocument(document);
        CMDIChildWnd* frame = bitmaps->CreateNewFrame(document);
        bitmaps->InitialUpdateFrame(frame, document, TRUE);
        Activate(frame);
        return document;
    }
    void Activate(QMdiSubWindow* child)
    {
        m_frame->MDIClient()->setActiveSubWindow(child);
        child->widget()->setFocus();
        QApplication::processEvents();
    }
    size_t Bitmaps() { return App().m_pBitmapTemplate->GetDocuments().size(); }
};

TEST_F(Accelerators, EveryKeyOfTheTableReachesItsOwnShortcutAlone)
{
    const AcceleratorTable* table = FindAccelerators(IDR_MAINFRAME);
    ASSERT_NE(table, nullptr);
    enum class Window { FrameAlone, Image, ScanData };
    for (Window window : {Window::FrameAlone, Window::Image, Window::ScanData}) {
        if (window == Window::Image) ImageWindow();
        if (window == Window::ScanData) {
            ASSERT_NE(App().OpenScanDataWindow(), nullptr);
            CView* view = App().m_pScanTemplate->GetFirstDocument()->GetFirstView();
            auto* child = qobject_cast<QMdiSubWindow*>(view->GetParentFrame());
            ASSERT_NE(child, nullptr);
            child->show();
            Activate(child);
        }
        for (const Accelerator& accelerator : table->entries) {
            SCOPED_TRACE(testing::Message() << "window " << int(window) << ", command " << accelerator.command);
            const QShortcut* own = m_frame->findChild<QShortcut*>(QString::number(accelerator.command));
            ASSERT_NE(own, nullptr);
            const QKeyCombination key = own->key()[0];
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_frame.get();
            ShortcutEvents events;
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            for (const ShortcutEvents::Seen& seen : events.seen)
                EXPECT_FALSE(seen.ambiguous) << own->key().toString().toStdString();
            // The scan window's text editor keeps its own editing keys (copy, cut, select all).
            if (window == Window::ScanData && events.seen.empty()) continue;
            ASSERT_EQ(events.seen.size(), 1u) << own->key().toString().toStdString();
            EXPECT_EQ(events.seen[0].receiver, own) << own->key().toString().toStdString();
        }
    }
}

TEST_F(Accelerators, CtrlWPastesAPictureWithAnImageWindowActive)
{
    ASSERT_TRUE(Picture()->CopyToClipboard());
    ImageWindow();
    ASSERT_EQ(Bitmaps(), 1u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(Bitmaps(), 2u);
    auto* pasted = dynamic_cast<CDibDoc*>(App().m_pBitmapTemplate->GetDocuments().back().get());
    ASSERT_NE(pasted, nullptr);
    const std::unique_ptr<CDib> expected = Picture();
    ASSERT_EQ(pasted->GetDib()->GetSize(), expected->GetSize());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(pasted->GetDib()->GetPixel(CPoint(x, y)), expected->GetPixel(CPoint(x, y))) << x << "," << y;
    // The pasted window is active now; the image window's own Close key is still Ctrl+F4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Bitmaps(), 1u);
}

}  // namespace

// The caption painter: the window title that follows the active document, and
// the renderer's gradient, texts and cached pictures.
#include "C_MFX/CaptionPainter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include <set>

#include "framework/qt/MDIFrameWnd.h"
#include "framework/gui/QtText.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

const QColor kActive(0, 0, 200);
const QColor kInactive(90, 90, 90);

class CountingPainter : public CCaptionPainter {
public:
    int paints = 0;
    LRESULT PaintCaption(BOOL active, CaptionPaintInfo* info) override
    {
        if (info) ++paints;
        return CCaptionPainter::PaintCaption(active, info);
    }
};

void SetCaptionColours(QWidget* widget, const QColor& captionText)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, kActive);
    palette.setColor(QPalette::Inactive, QPalette::Dark, kInactive);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, captionText);
    widget->setPalette(palette);
}

QImage Paint(CCaptionPainter& painter, bool active, int width)
{
    QImage image(width, painter.ButtonSize() - 1, QImage::Format_RGB32);
    QPainter dc(&image);
    CaptionPaintInfo info{image.size(), &dc};
    painter.PaintCaption(active, &info);
    return image;
}

}  // namespace

TEST(CaptionPainter, TheActiveBackgroundFallsFromTheCaptionColourIntoBlackInBands)
{
    QWidget window;
    SetCaptionColours(&window, Qt::white);
    CCaptionPainter painter;
    painter.Install(&window, {});
    struct Case {
        int width, band, black;
    } cases[] = {{600, 7, 3}, {150, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage image = Paint(painter, true, c.width);
        const int x0 = c.width * 5 / 6;
        // Row 0 holds neither icon nor text.
        for (int x = x0; x < c.width; ++x)
            ASSERT_EQ(image.pixel(x, 0), kActive.rgb()) << x;
        for (int x = 0; x < c.black; ++x)
            ASSERT_EQ(image.pixel(x, 0), qRgb(0, 0, 0)) << x;
        // Each band one colour, each darker than the one to its right.
        int previous = kActive.blue();
        for (int right = x0; right - c.band >= c.black; right -= c.band) {
            const QRgb colour = image.pixel(right - 1, 0);
            for (int x = right - c.band; x < right; ++x)
                ASSERT_EQ(image.pixel(x, 0), colour) << x;
            EXPECT_LE(qBlue(colour), previous);
            previous = qBlue(colour);
        }
        EXPECT_LT(previous, 10);
    }
    // The bands fall with the square of the distance: 70 pixels in, 3 of 200 are gone.
    EXPECT_EQ(qBlue(Paint(painter, true, 600).pixel(500 - 70, 0)), 197);
    const QImage inactive = Paint(painter, false, 600);
    EXPECT_EQ(inactive.pixel(0, 0), kInactive.rgb());
    EXPECT_EQ(inactive.pixel(599, 0), kInactive.rgb());
}

TEST(CaptionPainter, TheNameIsWhiteAndTheTitleInTheCaptionTextColourUnlessThatIsTooDark)
{
    struct Case {
        QColor captionText;
        QRgb titleDrawnIn;
    } cases[] = {{QColor(255, 255, 0), qRgb(255, 255, 0)}, {QColor(0, 0, 0), qRgb(255, 255, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captionText.name().toStdString());
        QWidget window;
        SetCaptionColours(&window, c.captionText);
        CString title;
        CCaptionPainter painter;
        painter.Install(&window, [&] { return title; });
        const QImage nameOnly = Paint(painter, true, 600);
        title = "Image 7";
        const QImage withTitle = Paint(painter, true, 600);

        // Where the two differ is the title, all of it in its colour.
        int titlePixels = 0;
        for (int y = 0; y < withTitle.height(); ++y)
            for (int x = 0; x < withTitle.width(); ++x)
                if (withTitle.pixel(x, y) != nameOnly.pixel(x, y)) {
                    ++titlePixels;
                    ASSERT_EQ(withTitle.pixel(x, y), c.titleDrawnIn) << x << "," << y;
                }
        EXPECT_GT(titlePixels, 20);
        // The name alone is there in white.
        std::set<QRgb> colours;
        for (int y = 0; y < nameOnly.height(); ++y)
            for (int x = 0; x < 200; ++x)
                colours.insert(nameOnly.pixel(x, y));
        EXPECT_TRUE(colours.count(qRgb(255, 255, 255)));
        EXPECT_FALSE(colours.count(qRgb(255, 255, 0)));
    }
    EXPECT_EQ(CCaptionPainter::Lightness(QColor(0, 0, 0)), 0);
    EXPECT_EQ(CCaptionPainter::Lightness(QColor(255, 255, 255)), 240);
    EXPECT_EQ(CCaptionPainter::Lightness(QColor(0, 0, 128)), 60);
}

TEST(CaptionPainter, CachedPicturesPerStateRepaintedOnlyWhenSomethingChanged)
{
    QWidget window;
    window.resize(500, 300);
    CountingPainter painter;
    painter.Install(&window, {});
    EXPECT_EQ(painter.CaptionSize(), QSize(500 - 3 * painter.ButtonSize(), painter.ButtonSize() - 1));

    const QImage inactive = painter.DrawCaption();
    ASSERT_FALSE(inactive.isNull());
    EXPECT_EQ(painter.paints, 1);
    painter.DrawCaption();
    EXPECT_EQ(painter.paints, 1);  // an ordinary repaint copies the picture

    // The state already painted: nothing changes.
    EXPECT_TRUE(painter.OnNcActivate(FALSE));
    painter.DrawCaption();
    EXPECT_EQ(painter.paints, 1);
    EXPECT_TRUE(painter.OnNcActivate(TRUE));
    EXPECT_TRUE(painter.IsCaptionActive());
    EXPECT_NE(painter.DrawCaption(), inactive);
    EXPECT_EQ(painter.paints, 2);
    painter.OnNcActivate(FALSE);
    EXPECT_EQ(painter.DrawCaption(), inactive);
    EXPECT_EQ(painter.paints, 2);

    // A disabled window's caption is inactive.
    window.setEnabled(false);
    painter.OnNcActivate(TRUE);
    EXPECT_FALSE(painter.IsCaptionActive());
    window.setEnabled(true);

    // New text or a new size: painted anew.
    window.setWindowTitle("someone else's title");
    EXPECT_EQ(window.windowTitle(), painter.CaptionText());
    painter.DrawCaption();
    EXPECT_EQ(painter.paints, 3);
    window.resize(400, 300);
    EXPECT_EQ(painter.DrawCaption().width(), 400 - 3 * painter.ButtonSize());
    EXPECT_EQ(painter.paints, 4);

    // Minimised: no caption.
    window.showMinimized();
    EXPECT_TRUE(painter.DrawCaption().isNull());
}

TEST(CaptionPainter, TheWindowTitleFollowsTheActiveDocument)
{
    CMDIFrameWnd frame;
    QMdiArea* area = frame.MDIClient();
    CCaptionPainter painter;
    // The document's title as its child window shows it.
    painter.Install(&frame, [area] {
        QMdiSubWindow* child = area->activeSubWindow();
        return child ? FromQString(child->windowTitle()) : CString();
    });
    const QString name = QCoreApplication::applicationName();
    EXPECT_EQ(frame.windowTitle(), name);
    frame.show();

    auto* first = area->addSubWindow(new QWidget);
    first->setWindowTitle("scan data");
    first->show();
    area->setActiveSubWindow(first);
    EXPECT_EQ(frame.windowTitle(), name + " - scan data");
    first->setWindowTitle("scan data 2");
    EXPECT_EQ(frame.windowTitle(), name + " - scan data 2");

    auto* second = area->addSubWindow(new QWidget);
    second->setWindowTitle("Image 1");
    second->show();
    area->setActiveSubWindow(second);
    EXPECT_EQ(frame.windowTitle(), name + " - Image 1");
    // A maximised child's own way of naming the frame gives way to the caption's.
    second->showMaximized();
    EXPECT_EQ(frame.windowTitle(), name + " - Image 1");
    first->setWindowTitle("no longer active");
    EXPECT_EQ(frame.windowTitle(), name + " - Image 1");

    area->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_EQ(frame.windowTitle(), name);
}

/*
 * Keeps a hooked frame's window title equal to the application's name plus the document's title,
 * and paints the same text as a caption picture. Title changes, whether seen by the hook or
 * signalled by the active MDI child, end in UpdateTitle, which corrects the title and marks both
 * cached pictures stale by clearing m_szCaption. DrawCaption repaints the picture of the current
 * activation state when it is next asked for. Install has to come first, as it supplies the title
 * callback and the window.
 */
#include "C_MFX/CaptionPainter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CCaptionPainter, CMsgHook)

namespace {

constexpr int kFallbackCaptionHeight = 18;

// The caption colours of the window's palette.
QColor ActiveCaption(const QPalette& p) { return p.color(QPalette::Active, QPalette::Highlight); }
QColor InactiveCaption(const QPalette& p) { return p.color(QPalette::Inactive, QPalette::Dark); }
QColor CaptionTextColour(const QPalette& p) { return p.color(QPalette::Active, QPalette::HighlightedText); }
QColor InactiveCaptionText(const QPalette& p) { return p.color(QPalette::Inactive, QPalette::Midlight); }

QString AppName()
{
    if (const CWinApp* app = AfxGetApp()) return ToQString(app->m_pszAppName);
    return QCoreApplication::applicationName();
}

}  // namespace

CCaptionPainter::CCaptionPainter() : m_pReceiver(std::make_unique<QObject>()) {}

CCaptionPainter::~CCaptionPainter() = default;

void CCaptionPainter::Install(QWidget* frame, std::function<CString()> documentTitle)
{
    m_documentTitle = std::move(documentTitle);
    HookWindow(frame);
    // The MDI area is looked up once, among the frame's direct children, so it must already be in
    // place here. m_pReceiver is the context object: when it is destroyed with the painter, the
    // connections whose lambdas hold this go too.
    if (auto* area = frame->findChild<QMdiArea*>(QString(), Qt::FindDirectChildrenOnly))
        QObject::connect(area, &QMdiArea::subWindowActivated, m_pReceiver.get(),
                         [this](QMdiSubWindow* child) { FollowChild(child); });
    UpdateTitle();
}

void CCaptionPainter::FollowChild(QWidget* child)
{
    // One child connection is held at a time, so the child left behind no longer triggers updates.
    // The signal passes null when no child is active, and then only the title is refreshed.
    QObject::disconnect(m_childTitle);
    // The document's title reaches its child window's title.
    if (child)
        m_childTitle =
            QObject::connect(child, &QWidget::windowTitleChanged, m_pReceiver.get(), [this] { UpdateTitle(); });
    UpdateTitle();
}

QString CCaptionPainter::CaptionText() const
{
    QString text = AppName();
    const CString title = m_documentTitle ? m_documentTitle() : CString();
    if (!title.IsEmpty()) text += " - " + ToQPath(title);  // a file's name
    return text;
}

void CCaptionPainter::UpdateTitle()
{
    QWidget* window = HookedWnd();
    if (!window) return;
    const QString text = CaptionText();
    // setWindowTitle sends WindowTitleChange back into WindowProc before it returns; the flag
    // keeps that event from calling OnSetText, and so this method, again.
    if (window->windowTitle() != text) {
        m_bSettingTitle = true;
        window->setWindowTitle(text);
        m_bSettingTitle = false;
    }
    m_szCaption = QSize();  // a new text: both pictures are painted anew
}

bool CCaptionPainter::WindowProc(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowTitleChange:
        if (!m_bSettingTitle) OnSetText();
        break;
    case QEvent::ActivationChange:
        if (HookedWnd()) OnNcActivate(HookedWnd()->isActiveWindow());
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // An invalid size never equals a real caption size, so the next DrawCaption discards both
        // pictures. The null info makes PaintCaption drop its font, which is then fetched afresh.
        m_szCaption = QSize();
        PaintCaption(FALSE, nullptr);
        break;
    default: break;
    }
    // Qt's own handling of these events must still run.
    return Default();
}

BOOL CCaptionPainter::OnNcActivate(BOOL active)
{
    // A disabled frame counts as inactive even while it is the active window. No picture is
    // discarded, since each state has its own.
    const bool state = active && HookedWnd() && HookedWnd()->isEnabled();
    if (state == bool(m_bCaptionActive)) return TRUE;
    m_bCaptionActive = state;
    return TRUE;
}

void CCaptionPainter::OnSetText() { UpdateTitle(); }

int CCaptionPainter::ButtonSize() const
{
    const QWidget* window = HookedWnd();
    const QStyle* style = window ? window->style() : QApplication::style();
    const int height = style ? style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) : 0;
    return height > 0 ? height : kFallbackCaptionHeight;
}

QSize CCaptionPainter::CaptionSize() const
{
    const QWidget* window = HookedWnd();
    if (!window) return QSize();
    // A window 654 wide with a button of 18 gives 600 by 17. One narrower than three buttons gives
    // width 0, which DrawCaption answers with a null image.
    return QSize(std::max(0, window->width() - 3 * ButtonSize()), ButtonSize() - 1);
}

QImage CCaptionPainter::DrawCaption()
{
    QWidget* window = HookedWnd();
    if (!window || window->isMinimized()) return QImage();
    const QSize size = CaptionSize();
    if (size.isEmpty()) return QImage();
    if (size != m_szCaption) {
        m_bmCaption[0] = QImage();
        m_bmCaption[1] = QImage();
        m_szCaption = size;
    }
    QImage& picture = m_bmCaption[m_bCaptionActive ? 1 : 0];
    if (picture.isNull()) {
        // The new image's pixels are uninitialised, so PaintCaption's background has to cover the
        // whole area.
        picture = QImage(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        CaptionPaintInfo info{size, &painter};
        PaintCaption(m_bCaptionActive, &info);
    }
    return picture;
}

int CCaptionPainter::Lightness(const QColor& colour)
{
    const int high = std::max({colour.red(), colour.green(), colour.blue()});
    const int low = std::min({colour.red(), colour.green(), colour.blue()});
    // Adding half the divisor rounds to the nearest: grey 80 gives (160 * 240 + 255) / 510 = 75,
    // white gives 240.
    return ((high + low) * 240 + 255) / 510;
}

LRESULT CCaptionPainter::PaintCaption(BOOL active, CaptionPaintInfo* info)
{
    if (!info) {
        m_fontCaption.reset();
        return 0;
    }
    QPainter& dc = *info->dc;
    const int w = info->size.width();
    const int h = info->size.height();
    const QWidget* window = HookedWnd();
    const QPalette palette = window ? window->palette() : QApplication::palette();

    // The background: flat when inactive; when active the caption colour on the
    // right sixth, falling off with the square of the distance into black.
    if (!active) {
        dc.fillRect(0, 0, w, h, InactiveCaption(palette));
    } else {
        const QColor c = ActiveCaption(palette);
        // For w = 600, x0 is 500 and each strip is 7 wide; a channel of 200 is still 200 at d = 7
        // and falls to 150 at d = 252. The loop runs only while d < x0, so no strip starts left of
        // 0 and x0 = 0 never reaches the division. The last strip starts at 3, and black fills the
        // 3 pixels left over.
        const int x0 = w * 5 / 6;
        const int band = std::max(x0 / 64, 1);
        dc.fillRect(x0, 0, w - x0, h, c);
        int k = 1;
        for (; x0 - (k - 1) * band > band; ++k) {
            const int d = k * band;
            auto fall = [&](int v) { return v - v * d * d / (x0 * x0); };
            dc.fillRect(x0 - d, 0, band, h, QColor(fall(c.red()), fall(c.green()), fall(c.blue())));
        }
        dc.fillRect(0, 0, x0 - (k - 1) * band, h, Qt::black);
    }

    // The small icon takes one button's width.
    const int button = ButtonSize();
    if (window && !window->windowIcon().isNull()) window->windowIcon().paint(&dc, QRect(2, 1, button - 2, button - 2));

    if (!m_fontCaption) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setStyleStrategy(QFont::NoAntialias);  // the text keeps its exact colours
        m_fontCaption = font;
    }
    const QFont previous = dc.font();
    dc.setFont(*m_fontCaption);
    // A top-level window also gives up button - 2 pixels on the right: w = 600 and a button of 18
    // leave 564 pixels of text from x = 20.
    const int kept = window && window->isWindow() ? button - 2 : 0;
    QRect text(button + 2, 0, w - kept - (button + 2), h);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    auto draw = [&](const QString& s) {
        const QString shown = QFontMetrics(dc.font()).elidedText(s, Qt::ElideRight, text.width());
        dc.drawText(text, flags, shown);
        // The advance is that of the uncut text, so a name that had to be shortened uses up the
        // rectangle and the title after it is skipped.
        text.setLeft(text.left() + QFontMetrics(dc.font()).horizontalAdvance(s));
    };
    dc.setPen(Qt::white);
    draw(AppName());
    if (text.width() > 0) {
        QColor colour = active ? CaptionTextColour(palette) : InactiveCaptionText(palette);
        // Dark text would be lost on the black part of the gradient, so a lightness below 90
        // becomes white.
        if (active && Lightness(colour) < 90) colour = Qt::white;
        const CString title = m_documentTitle ? m_documentTitle() : CString();
        if (!title.IsEmpty()) {
            dc.setPen(colour);
            draw(" - " + ToQPath(title));
        }
    }
    dc.setFont(previous);
    return 0;
}

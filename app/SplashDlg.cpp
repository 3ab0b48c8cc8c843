/*
 * Shows a picture with centred texts over it, either as a timed splash or as a modal About box;
 * m_nTimeout chooses, with zero meaning the About box. Init loads the picture and, for a splash,
 * also creates the window, while DoModal creates the About box. Both build the same template, and
 * OnInitDialog then places the controls in pixels, so picture, texts and timeout must be set
 * before it runs. A splash ends by timer, click, OK or cancel, which all lead to DestroySplash;
 * the About box ends through CDialog.
 */
#include "app/SplashDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

#include <vector>

#include "C_MFX/DlgTempl.h"
#include "C_MFX/palette/MfxPalette.h"
#include "framework/CFile.h"
#include "framework/InstallPaths.h"
#include "framework/Exceptions.h"
#include "framework/gui/QtText.h"
#include "imaging/Dib.h"

namespace {

constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_EX_TRANSPARENT = 0x20;
// Pixel sizes for LayOut, not the dialog units BuildTemplate uses.
constexpr int kTitleHeight = 30;
constexpr int kSubtitleHeight = 20;
constexpr int kLineHeight = 15;
constexpr int kBandHeight = 25;
constexpr int kOkWidth = 50;
constexpr int kOkHeight = 22;

// Template 300: a popup with no caption; every text empty, centred and
// transparent; the band visible, OK and the rest hidden until laid out.
void BuildTemplate(CDlgTempl& templ)
{
    // These positions are provisional: OnInitDialog moves the controls it shows to the pixel
    // rectangles from LayOut.
    templ.SetHeader(WS_POPUP | DS_MODALFRAME | WS_CLIPCHILDREN | DS_SETFONT, 0, 0, 0, 250, 150);
    templ.SetFont(8, u"MS Sans Serif");
    const DWORD text = WS_CHILD | SS_CENTER;
    templ.AddItem(5, 5, 240, 20, CSplashDlg::IDC_TITLE, text, kStaticAtom, "", 0, nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(5, 25, 240, 10, CSplashDlg::IDC_SUBTITLE, text, kStaticAtom, "", 0, nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(5, 45, 240, 10, CSplashDlg::IDC_LINE1, text, kStaticAtom, "", 0, nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(5, 60, 240, 10, CSplashDlg::IDC_LINE2, text, kStaticAtom, "", 0, nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(5, 120, 240, 15, CSplashDlg::IDC_BAND, text | WS_VISIBLE | SS_CENTERIMAGE, kStaticAtom, "", 0,
                  nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(5, 80, 240, 10, CSplashDlg::IDC_UNUSED, text, kStaticAtom, "", 0, nullptr, WS_EX_TRANSPARENT);
    templ.AddItem(100, 100, 50, 14, IDOK, WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
}

// Right and bottom lie just outside a CRect, so plain differences give QRect its width and height.
QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

CSplashDlg::CSplashDlg()
{
    // The main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
}

CSplashDlg::CSplashDlg(CString path, UINT bitmapId, BOOL showBand, UINT dialogId, UINT timeoutMs, CRect textArea)
    : CSplashDlg()
{
    // Set ahead of Init, which may create the dialog that reads the flag.
    m_nDialogId = dialogId;
    m_bShowBand = showBand;
    Init(path, bitmapId, dialogId, timeoutMs, textArea);
}

// The palette handler is unhooked in the body, while m_pPalette, which it may point to, still
// exists.
CSplashDlg::~CSplashDlg()
{
    if (m_nQtTimer) killTimer(m_nQtTimer);
    if (QWidget::mouseGrabber() == this) releaseMouse();
    m_palHandler.HookWindow(nullptr);
}

BOOL CSplashDlg::Init(CString path, UINT bitmapId, UINT dialogId, UINT timeoutMs, CRect textArea)
{
    m_nTimeout = timeoutMs;
    m_rcText = textArea;
    m_nTimer = 0;
    m_nDialogId = dialogId;
    m_pPicture.reset();
    // The built-in pictures are data files of the install.
    const CString module = orv::install::DataFolder().c_str();
    CFile file;
    if (!path.IsEmpty() && file.Open(path, CFile::modeRead)) {
        try {
            m_pPicture = std::make_unique<CDib>(&file, module, bitmapId);
        } catch (const CUserException&) {
            // A damaged picture file, reported by the picture: the built-in one instead.
        }
    }
    if (!m_pPicture) m_pPicture = std::make_unique<CDib>(module, bitmapId);
    // The About box gets its window later, from DoModal.
    if (timeoutMs == 0) return TRUE;

    CDlgTempl templ;
    BuildTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    return built && CreateIndirect(built, nullptr, templ.GetTemplateSize()) ? TRUE : FALSE;
}

// Returns -1 when the template cannot be built.
int CSplashDlg::DoModal(QWidget* parent)
{
    CDlgTempl templ;
    BuildTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    return built ? DoModalIndirect(built, parent, templ.GetTemplateSize()) : -1;
}

QFont CSplashDlg::CreateTitleFont(const QWidget* window)
{
    QFont font(QStringLiteral("ARIAL"));
    font.setWeight(QFont::Bold);
    // 140 tenths of a point in the screen's logical units.
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, 96 dpi is assumed; there 14 points give 14 * 96 / 72 = 18.67, rounded
    // to 19 pixels.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPixelSize(qRound(14.0 * dpi / 72.0));
    return font;
}

// Stacks the texts from the top of the area and hangs the band on its bottom edge. A missing title
// or subtitle takes no room, so the lines below move up.
CSplashDlg::Layout CSplashDlg::LayOut(CRect area, int pictureWidth, int pictureHeight, bool title, bool subtitle)
{
    // An area without width or height stands for the whole picture width, from 10 pixels below the
    // top to 20 above the bottom.
    if (area.left == area.right || area.top == area.bottom) area = CRect(0, 10, pictureWidth, pictureHeight - 20);
    const int x = area.left, w = area.right - area.left;
    int y = area.top;
    Layout out;
    if (title) {
        out.title = CRect(x, y, x + w, y + kTitleHeight);
        y += kTitleHeight;
    }
    if (subtitle) {
        out.subtitle = CRect(x, y, x + w, y + kSubtitleHeight);
        y += kSubtitleHeight;
    }
    // The gap g goes above each line. For a 400 by 300 picture with both titles and no area given,
    // y is 60 and the bottom 280, so g = (280 - 60 - 87) / 3 = 44; line1 starts at 104 and line2
    // at 163. At least 87 pixels below the titles keep g from going negative.
    const int g = (area.bottom - y - 87) / 3;
    out.line1 = CRect(x, y + g, x + w, y + g + kLineHeight);
    y += g + kLineHeight;
    out.line2 = CRect(x, y + g, x + w, y + g + kLineHeight);
    out.band = CRect(x, area.bottom - kBandHeight, x + w, area.bottom);
    const int okLeft = (area.right - area.left) / 2 + area.left - kOkWidth / 2;
    // In the same example OK spans 256 to 278, inside the band's 255 to 280; the two can share the
    // place because OnInitDialog hides the band when it shows OK.
    const int okTop = out.line2.top + g + 49;
    out.ok = CRect(okLeft, okTop, okLeft + kOkWidth, okTop + kOkHeight);
    return out;
}

// Shows a control the template left hidden. Empty text leaves the control's own text as it is, and
// an id without a control is skipped.
void CSplashDlg::Place(int id, const CRect& where, const CString& text)
{
    QWidget* control = GetDlgItem(id);
    if (!control) return;
    if (!text.IsEmpty()) SetDlgItemText(id, text);
    control->setGeometry(ToQRect(where));
    control->show();
}

bool CSplashDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CSize size = m_pPicture ? m_pPicture->GetSize() : CSize(0, 0);

    // The picture's colours, realised for this window.
    m_pPalette = std::make_unique<CMfxPalette>();
    if (m_pPicture) {
        std::vector<PALETTEENTRY> entries;
        for (const RGBQUAD& quad : m_pPicture->ColorTable())
            entries.push_back({quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0});
        if (!entries.empty()) m_pPalette->CreatePalette(entries);
    }
    // A picture without a colour table leaves the handler with no palette.
    m_palHandler.m_pPalette = m_pPalette->GetEntryCount() > 0 ? m_pPalette.get() : nullptr;
    m_palHandler.HookWindow(this);

    // Static texts lie on the picture, black; the band is a white strip.
    for (int id : {IDC_TITLE, IDC_SUBTITLE, IDC_LINE1, IDC_LINE2, IDC_BAND, IDC_UNUSED}) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
            QPalette colours = label->palette();
            colours.setColor(QPalette::WindowText, Qt::black);
            colours.setColor(QPalette::Window, Qt::white);
            label->setPalette(colours);
            // Only the band paints its background; the other labels let the picture show through.
            label->setAutoFillBackground(id == IDC_BAND);
        }
    }

    // Changing the flags hides a Qt window, so show() has to come after this.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(size.cx, size.cy);
    CenterWindow();

    const Layout layout = LayOut(m_rcText, size.cx, size.cy, !m_strTitle.IsEmpty(), !m_strSubtitle.IsEmpty());
    if (!m_strTitle.IsEmpty()) {
        m_fontTitle = CreateTitleFont(this);
        if (QWidget* title = GetDlgItem(IDC_TITLE)) title->setFont(m_fontTitle);
        Place(IDC_TITLE, layout.title, m_strTitle);
    }
    if (!m_strSubtitle.IsEmpty()) Place(IDC_SUBTITLE, layout.subtitle, m_strSubtitle);
    // Both lines are placed even when empty, unlike the titles.
    Place(IDC_LINE1, layout.line1, m_strLine1);
    Place(IDC_LINE2, layout.line2, m_strLine2);
    if (QWidget* band = GetDlgItem(IDC_BAND)) {
        band->setGeometry(ToQRect(layout.band));
        band->setVisible(m_bShowBand != FALSE);
    }

    if (m_nTimeout == 0) {
        // The About box.
        if (QWidget* band = GetDlgItem(IDC_BAND)) band->hide();
        if (QWidget* ok = GetDlgItem(IDOK)) {
            ok->setGeometry(ToQRect(layout.ok));
            ok->show();
            ok->setFocus();
        }
        show();
        return true;
    }
    show();
    // Set for a splash only, so ShowSplashWindow and Band do nothing for the About box.
    m_bWindow = true;
    // Qt lets only a visible widget grab the mouse, hence after show().
    grabMouse();
    m_nQtTimer = startTimer(int(m_nTimeout));
    m_nTimer = m_nQtTimer ? UINT(m_nQtTimer) : 0;
    if (!m_nTimer) {
        // No timer: hidden at once, destroyed when the application closes it.
        releaseMouse();
        hide();
    }
    return true;
}

// Nonzero as long as the splash has not been destroyed, even while it is hidden: the timer's id,
// or 1 if no timer could be started.
UINT CSplashDlg::IsShowing() const { return m_nTimer ? m_nTimer : (m_bWindow ? 1 : 0); }

void CSplashDlg::ShowSplashWindow(bool visible)
{
    if (!m_bWindow) return;
    if (visible) {
        show();
        raise();
        // The grab returns only while the timer runs, since mousePressEvent ends the splash only
        // then.
        if (m_nTimer) grabMouse();
    } else {
        if (QWidget::mouseGrabber() == this) releaseMouse();
        hide();
    }
}

QWidget* CSplashDlg::Band() const { return m_bWindow ? GetDlgItem(IDC_BAND) : nullptr; }

// Hides the window but keeps the object. With the ids cleared, a second call kills no timer, and
// IsShowing gives 0.
void CSplashDlg::DestroySplash()
{
    if (m_nQtTimer) killTimer(m_nQtTimer);
    m_nQtTimer = 0;
    m_nTimer = 0;
    if (QWidget::mouseGrabber() == this) releaseMouse();
    hide();
    m_bWindow = false;
}

void CSplashDlg::OnOK()
{
    if (m_nTimeout == 0) {
        CDialog::OnOK();
        return;
    }
    DestroySplash();
}

void CSplashDlg::OnCancel()
{
    if (m_nTimeout == 0) {
        CDialog::OnCancel();
        return;
    }
    DestroySplash();
}

// Takes the dialog's own timer number; timerEvent translates Qt's id into it.
void CSplashDlg::OnTimer(UINT id)
{
    if (id == kCloseTimer) OnOK();
}

void CSplashDlg::timerEvent(QTimerEvent* event)
{
    if (m_nQtTimer && event->timerId() == m_nQtTimer) {
        OnTimer(kCloseTimer);
        return;
    }
    CDialog::timerEvent(event);
}

void CSplashDlg::mousePressEvent(QMouseEvent* event)
{
    // The splash holds the mouse: a click anywhere on the screen ends it.
    if (m_nTimer) {
        OnOK();
        return;
    }
    CDialog::mousePressEvent(event);
}

void CSplashDlg::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window itself; OnCancel ends the dialog in the way its mode needs.
    event->ignore();
    OnCancel();
}

void CSplashDlg::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_pPicture) return;
    QPainter painter(this);
    CRect whole;
    m_pPicture->Draw(&painter, &whole, 1.0, TRUE, FALSE);
}

void GetBuildText(CString& out, const CString& revision)
{
    out = CString("WIN32") + " Release Build";
    if (revision.IsEmpty()) return;
    const int dot = revision.Find('.');
    const CString major = revision.Mid(dot - 1, 1);
    CString rest = revision.Mid(dot + 1);
    rest = rest.Left(rest.GetLength() - 2);
    for (int at = rest.Find('.'); at > 0; at = rest.Find('.'))
        rest.Delete(at);
    out += " " + major + rest;
}

/*
 * Turns a dialog template into live Qt widgets and routes keys, clicks and closing through the
 * dialog's virtual handlers. CreateIndirect and DoModalIndirect both go through Build, which sets
 * style and font, measures the font for the dialog units, then makes the controls on the dialog or
 * on a scroll area's widget. OnInitDialog runs after Build, so it can already reach the controls.
 * Later lookups find a control below ControlParent by its id, stored as the object name. An event
 * filter on the dialog and its controls hands key presses to PreTranslateMessage before the widget
 * sees them.
 */
#include "framework/qt/CDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "framework/qt/ControlContainer.h"
#include "framework/qt/MainWindow.h"
#include "framework/gui/QtText.h"
#include "framework/qt/StaticText.h"
#include "framework/qt/WindowPlace.h"

namespace {

// Rounded as the dialog-unit conversion rounds.
int MulDiv(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits so it cannot overflow an int. Half the denominator is added
    // away from zero because division truncates: 5 * 7 / 4 gives (35 + 2) / 4 = 9, and -5 gives
    // -9.
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator);
}

QString TextOf(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The class of an item as one of the predefined atoms, 0 for any other class.
WORD AtomOf(const DialogTemplateItem& item)
{
    if (item.classAtom) return item.classAtom;
    // A numeric atom wins over the name; names match in any letter case. The final 0 sends
    // MakeControl past its switch to the classes known by name only.
    const QString name = TextOf(item.className).toLower();
    if (name == "button") return kButtonAtom;
    if (name == "edit") return kEditAtom;
    if (name == "static") return kStaticAtom;
    if (name == "listbox") return kListBoxAtom;
    if (name == "scrollbar") return kScrollBarAtom;
    if (name == "combobox") return kComboBoxAtom;
    return 0;
}

constexpr DWORD BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6,
                BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD SBS_VERT = 0x1;

}  // namespace

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

CDialog::~CDialog() = default;

QSize CDialog::DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width covers 52 letters; dividing by 26, adding 1 and halving gives the average rounded
    // to nearest. A width of 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

QRect CDialog::MapDialogRect(const QRect& r) const
{
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height: with a base of 8 by 16, 50 by 14 units become 100 by 28 pixels. Before Build the
    // stored base is an invalid QSize, so the current font is measured instead.
    const QSize base = m_baseUnits.isValid() ? m_baseUnits : DialogBaseUnits(font());
    return QRect(MulDiv(r.x(), base.width(), 4), MulDiv(r.y(), base.height(), 8), MulDiv(r.width(), base.width(), 4),
                 MulDiv(r.height(), base.height(), 8));
}

bool CDialog::CreateIndirect(const void* dialogTemplate, QWidget* parent, size_t size)
{
    if (!Build(dialogTemplate, parent, size)) return false;
    // Runs before show, so what the handler fills in is there at the first paint. Its result is
    // not used.
    OnInitDialog();
    if (m_style & WS_VISIBLE) show();
    return true;
}

int CDialog::DoModalIndirect(const void* dialogTemplate, QWidget* parent, size_t size)
{
    // With no owner given, the main window owns a modal dialog, as in the framework.
    if (!Build(dialogTemplate, parent ? parent : AfxGetMainWnd(), size)) return -1;
    setModal(true);
    // Over the middle of its owner, not at the template's place on the screen;
    // OnInitDialog may still place it itself.
    CenterWindow();
    // Comes after CenterWindow so that a position the handler sets is kept. exec shows the dialog
    // whether or not the style has WS_VISIBLE.
    OnInitDialog();
    return exec();
}

bool CDialog::Build(const void* dialogTemplate, QWidget* parent, size_t size)
{
    // m_created is never cleared, so an object that was built once refuses a second template even
    // after its dialog has closed.
    if (m_created) return false;
    DialogTemplateContents contents;
    if (!ParseDialogTemplate(dialogTemplate, size, contents)) return false;

    // Passing the flags keeps the dialog a window of its own; setParent with the parent alone
    // would reset them and embed it in the parent.
    setParent(parent, windowFlags());
    m_style = contents.header.style;
    ApplyWindowFlags();
    // The font has to be set before the base units are measured, since every position and size
    // below is scaled by them. A point size of 0 leaves the size to Qt's default.
    if (m_style & DS_SETFONT) {
        QFont dialogFont(TextOf(contents.faceName));
        if (contents.pointSize) dialogFont.setPointSize(contents.pointSize);
        setFont(dialogFont);
    }
    m_baseUnits = DialogBaseUnits(font());
    setWindowTitle(TextOf(contents.caption));

    const QRect frame =
        MapDialogRect(QRect(contents.header.x, contents.header.y, contents.header.cx, contents.header.cy));
    // A window too large for its screen is cut to it and scrolls over the
    // template's layout; a dialog that is a part of another window is sized by that.
    const QSize fitted = (m_style & WS_CHILD) ? frame.size() : SizeWithinScreen(this, frame.size());
    std::unique_ptr<QScrollArea> scroller;
    // The surface keeps the full template size while the dialog gets the smaller one, so the
    // controls' places need no change and the scroll area makes up the difference.
    if (fitted != frame.size()) {
        scroller = std::make_unique<QScrollArea>(this);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls, which it scrolls into view
        auto* surface = new QWidget;
        surface->resize(frame.size());
        scroller->setWidget(surface);
    }
    QWidget* surface = scroller ? scroller->widget() : this;

    // Owns the controls until all of them exist. It is declared after scroller and so destroyed
    // first: on an early return each control is deleted and leaves its parent before the scroll
    // area goes, and nothing is deleted twice.
    std::vector<std::unique_ptr<QWidget>> made;
    for (const DialogTemplateItem& item : contents.items) {
        QWidget* control = MakeControl(item, surface);
        if (!control) return false;  // the controls made so far go with `made`
        made.emplace_back(control);
        // This name is the only link between a control and its id; GetDlgItem searches for the
        // same decimal text.
        control->setObjectName(QString::number(item.header.id));
        QRect place = MapDialogRect(QRect(item.header.x, item.header.y, item.header.cx, item.header.cy));
        // A combo box's height in a template is that of its dropped list; the box itself is one line.
        if (qobject_cast<QComboBox*>(control)) place.setHeight(std::min(place.height(), control->sizeHint().height()));
        control->setGeometry(place);
        // Hidden explicitly, because Qt shows a child together with its parent unless it was
        // hidden by a call.
        if (!(item.header.style & WS_VISIBLE)) control->setVisible(false);
        if (item.header.style & WS_DISABLED) control->setEnabled(false);
        // Lets PreTranslateMessage see the control's key presses first. A key the control ignores
        // travels on to its parents, so the handler can meet the same press again at the dialog's
        // own filter.
        control->installEventFilter(this);
    }
    for (auto& control : made)
        control.release();  // owned by the dialog from here on
    if (scroller) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pScroller = scroller.release();
        layout->addWidget(m_pScroller);
    }

    resize(fitted);
    move(frame.topLeft());
    installEventFilter(this);
    m_created = true;
    return true;
}

// Returns a new child of parent, or null for a class without a widget, which makes Build fail.
// Geometry, visibility and enabling are left to Build; signals are connected here because they
// depend on the control's type.
QWidget* CDialog::MakeControl(const DialogTemplateItem& item, QWidget* parent)
{
    const DWORD style = item.header.style;
    const QString title = TextOf(item.title);
    const int id = item.header.id;
    switch (AtomOf(item)) {
    case kButtonAtom: {
        const DWORD type = style & BS_TYPEMASK;
        // Returned ahead of the click connection below: a group box is no button in Qt and reports
        // no commands.
        if (type == BS_GROUPBOX) return new QGroupBox(title, parent);
        QAbstractButton* button = nullptr;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
            auto* box = new QCheckBox(title, parent);
            box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            button = box;
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            button = new QRadioButton(title, parent);
        } else {
            auto* push = new QPushButton(title, parent);
            // Push buttons in a QDialog are auto-default by default and would take over the
            // default role with the focus. Turned off, only the template's default button answers
            // isDefault in keyPressEvent.
            push->setAutoDefault(false);
            push->setDefault(type == BS_DEFPUSHBUTTON);
            if (type == BS_OWNERDRAW) push->setFocusPolicy(Qt::NoFocus);  // drawn by its owner, no face of its own
            button = push;
        }
        // Shared by push buttons, check boxes and radio buttons. The id alone decides, so
        // OnCommand never gets IDOK or IDCANCEL from here. The click keyPressEvent makes for Enter
        // arrives here as well.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (id == IDOK)
                OnOK();
            else if (id == IDCANCEL)
                OnCancel();
            else
                OnCommand(id, BN_CLICKED);
        });
        return button;
    }
    case kEditAtom: {
        if (style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(title, parent);
            edit->setReadOnly(style & ES_READONLY);
            return edit;
        }
        auto* edit = new QLineEdit(title, parent);
        edit->setReadOnly(style & ES_READONLY);
        return edit;
    }
    case kStaticAtom: {
        auto* label = new CStaticText(title, parent);
        // Without this QLabel guesses the format, and a text that looks like markup would be
        // rendered instead of shown as written.
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment horizontal = Qt::AlignLeft;
        // The low five bits hold one alternative, not separate flags, so they are compared as a
        // whole; a type other than these two stays left-aligned.
        if ((style & 0x1F) == SS_CENTER) horizontal = Qt::AlignHCenter;
        if ((style & 0x1F) == SS_RIGHT) horizontal = Qt::AlignRight;
        label->setAlignment(horizontal | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
        if (style & WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
        return label;
    }
    case kListBoxAtom: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled(style & LBS_SORT);
        // Without LBS_NOTIFY a double click is not reported to OnCommand.
        if (style & LBS_NOTIFY)
            QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { OnCommand(id, LBN_DBLCLK); });
        return list;
    }
    case kScrollBarAtom: return new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    case kComboBoxAtom: return new QComboBox(parent);
    }
    if (TextOf(item.className).compare(QLatin1String(kProgressClassName), Qt::CaseInsensitive) == 0) {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    // A control of a server's class, made by the control container.
    if (IsClassIdText(TextOf(item.className))) return CreateOleControl(TextOf(item.className), parent);
    return nullptr;
}

void CDialog::ApplyWindowFlags()
{
    // CustomizeWindowHint switches off the default title bar hints, so the window gets just the
    // ones added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION consists of more than one bit, one shared with WS_BORDER, so the whole mask is
    // compared; a border alone must not bring a title bar.
    if ((m_style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
        if (m_style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    setWindowFlags(flags);
}

void CDialog::ModifyStyle(DWORD remove, DWORD add)
{
    const QRect place = geometry();
    const bool visible = isVisible();
    // Removal comes first, so a bit given in both masks ends up set.
    m_style = (m_style & ~remove) | add;
    ApplyWindowFlags();  // hides the window
    setGeometry(place);
    if (visible) show();
}

QWidget* CDialog::ControlParent() const { return m_pScroller ? m_pScroller->widget() : const_cast<CDialog*>(this); }

QWidget* CDialog::GetDlgItem(int id) const
{
    // Looks at direct children only, so that inner widgets of a compound control cannot match.
    // Null when no control has the id.
    return ControlParent()->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

namespace {

// Does nothing for a null control or for a type without a single text, such as a list or a
// progress bar; qobject_cast passes null through.
void SetControlText(QWidget* control, const QString& value)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setText(value);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(value);
}

}  // namespace

void CDialog::SetDlgItemText(int id, const CString& text) { SetControlText(GetDlgItem(id), ToQString(text)); }

void CDialog::SetDlgItemPath(int id, const CString& path) { SetControlText(GetDlgItem(id), ToQPath(path)); }

CString CDialog::GetDlgItemText(int id) const
{
    // An unknown id and a control of another type both give an empty string, the same as a control
    // with no text.
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control)) return FromQString(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return FromQString(button->text());
    if (auto* line = qobject_cast<QLineEdit*>(control)) return FromQString(line->text());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) return FromQString(edit->toPlainText());
    if (auto* group = qobject_cast<QGroupBox*>(control)) return FromQString(group->title());
    return CString();
}

void CDialog::SetWindowText(const CString& text) { setWindowTitle(ToQString(text)); }

CString CDialog::GetWindowText() const { return FromQString(windowTitle()); }

// Calls done rather than accept or reject: those are overridden to call OnOK and OnCancel, whose
// default versions come back here and would recurse without end.
void CDialog::EndDialog(int result) { done(result); }

void CDialog::CenterWindow() { CenterOnOwner(this, CenterFallback::Screen); }

void CDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done on showing, after the base class has handled the event, and again when ModifyStyle
    // shows the window anew with a different frame.
    if (m_pScroller) KeepWhollyOnScreen(this);
}

bool CDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && PreTranslateMessage(event)) return true;
    return QDialog::eventFilter(watched, event);
}

namespace {

// The buttons a radio button excludes and is excluded by: its button group's,
// else its auto-exclusive siblings.
QList<QAbstractButton*> RadioGroupOf(QRadioButton* radio)
{
    // An explicit group takes precedence. Otherwise the auto-exclusive radio buttons with the same
    // parent count, the given one included; a button that is not auto-exclusive stands alone.
    if (QButtonGroup* group = radio->group()) return group->buttons();
    QList<QAbstractButton*> group;
    if (!radio->autoExclusive() || !radio->parentWidget()) return {radio};
    for (QRadioButton* sibling : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (sibling->autoExclusive()) group.push_back(sibling);
    return group;
}

bool TakesTab(const QWidget* widget, const QWidget* window)
{
    // isVisibleTo ignores whether the window itself is shown, and the ancestor test rules out
    // widgets of other windows.
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(window) &&
           window->isAncestorOf(widget);
}

}  // namespace

bool CDialog::focusNextPrevChild(bool next)
{
    QWidget* window = this->window();
    QWidget* current = window->focusWidget();
    if (!current) return QDialog::focusNextPrevChild(next);
    auto* currentRadio = qobject_cast<QRadioButton*>(current);
    // Stays empty when the focus is not on a radio button, so the skip below has no effect then.
    const QList<QAbstractButton*> leaving = currentRadio ? RadioGroupOf(currentRadio) : QList<QAbstractButton*>();
    QWidget* candidate = current;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        // Back at the start, or at the end of the chain, no widget qualified, and the base class
        // decides.
        if (!candidate || candidate == current) return QDialog::focusNextPrevChild(next);
        if (!TakesTab(candidate, window)) continue;
        auto* radio = qobject_cast<QRadioButton*>(candidate);
        if (!radio) break;
        if (leaving.contains(radio)) continue;
        // Take radio buttons A, B (checked) and C between an edit and a button. Tab from the edit
        // reaches A and is redirected to B; the next Tab skips C, which is in the group being
        // left, and lands on the button. With no checked member that takes Tab, the first one
        // reached keeps the focus.
        for (QAbstractButton* member : RadioGroupOf(radio))
            if (member->isChecked() && TakesTab(member, window)) {
                candidate = member;
                break;
            }
        break;
    }
    candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric pad carries KeypadModifier, so that one is let through; with Shift,
    // Ctrl or Alt the key goes to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Escape: OnCancel(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Pressing the default button by click keeps a single path through the connection made
            // in MakeControl. A hidden or disabled default button is passed over, and OnOK runs
            // instead.
            for (QPushButton* button : ControlParent()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
                if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                    button->click();
                    return;
                }
            }
            OnOK();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

/*
 * Turns a list of command ids into actions and tool buttons, with one entry in m_buttons for each,
 * id 0 standing for a separator. CreateToolBar fills the list once the pictures are loaded; later
 * calls reach an entry by its index. Enabled and checked states are kept in the action that the
 * frame supplies for the command, while the indeterminate state is kept in the entry and copied to
 * a property of the button, where the paint filter reads it. In the update pass the frame sets
 * these states through a command-UI object made for each button or control.
 */
#include "C_MFX/MfxToolBar.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include "C_MFX/ToolbarImages.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/gui/QtText.h"
#include "resources/BitmapResources.h"
#include "resources/ToolbarResources.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CMfxToolBar, CObject)

namespace {

constexpr const char* kIndeterminate = "indeterminate";

}  // namespace

// Qt's buttons know no third state: an indeterminate button is painted as
// usual and then dithered with the highlight colour.
class CMfxToolBar::IndeterminatePainter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || event->type() != QEvent::Paint || !button->property(kIndeterminate).toBool()) return false;
        // Calling event directly goes past the event filters, so this paint does not come back
        // here. The cast is needed because QToolButton declares its event protected, while
        // QObject's is public.
        static_cast<QObject*>(button)->event(event);
        QPainter painter(button);
        painter.fillRect(button->rect(), QBrush(button->palette().color(QPalette::Light), Qt::Dense5Pattern));
        // The button has had its paint event; passing it on would draw it again over the dither.
        return true;
    }
};

CMfxToolBar::CMfxToolBar(QWidget* parent) : QToolBar(parent), m_pPainter(new IndeterminatePainter)
{
    // As a child of the bar the filter is deleted with it, so the destructor has nothing to do for
    // it.
    m_pPainter->setParent(this);
}

CMfxToolBar::~CMfxToolBar() = default;

// Both failure checks come before the first member is changed, so a FALSE leaves the bar as it
// was.
BOOL CMfxToolBar::CreateToolBar(CMDIFrameWnd* frame, UINT id, const UINT* buttons, int count)
{
    using namespace orv::res;
    const BitmapResource* bitmap = FindBitmap(id);
    if (!frame || !bitmap) return FALSE;
    std::vector<UINT> entries;
    if (const ToolbarResource* resource = FindToolbarResource(id)) {
        entries.assign(resource->entries.begin(), resource->entries.end());
        m_imageSize = QSize(resource->buttonWidth, resource->buttonHeight);
    } else {
        if (!buttons || count <= 0) return FALSE;
        entries.assign(buttons, buttons + count);
        // Without a toolbar resource the bitmap's own cell gives the button size.
        m_imageSize = QSize(bitmap->cellWidth, bitmap->height);
    }
    // The frame, bitmap id and image size must be set before the loop below: MakeButton asks the
    // frame for actions, and LoadPictures needs the other two.
    m_pFrame = frame;
    m_nBitmapId = id;
    if (parentWidget() != frame) setParent(frame);
    setObjectName(QString::number(AFX_IDW_TOOLBAR));
    setIconSize(m_imageSize);
    setAllowedAreas(Qt::AllToolBarAreas);
    LoadPictures();

    int image = 0;
    for (UINT command : entries) {
        Entry entry;
        entry.id = command;
        // Separators use up no picture: the ids 100, 0, 101 get the images 0, -1 and 1.
        if (command != 0) entry.image = image++;
        entry.action = MakeButton(entry, nullptr);
        m_buttons.push_back(entry);
    }
    frame->addToolBar(Qt::TopToolBarArea, this);
    return TRUE;
}

const orv::res::ToolbarResource* CMfxToolBar::FindToolbarResource(UINT id) const { return orv::res::FindToolbar(id); }

// Puts the entry's action in front of before, or at the end when before is null, and returns it
// for the caller to store in the entry.
QAction* CMfxToolBar::MakeButton(const Entry& entry, QAction* before)
{
    if (entry.id == 0) return insertSeparator(before);
    QAction* action = m_pFrame->CommandAction(entry.id);
    insertAction(before, action);
    ShowPicture(action, entry.image);
    // The bar creates the button while the action is inserted, so it can be looked up only now.
    if (QToolButton* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
        button->setAutoRaise(m_bFlat);
        button->installEventFilter(m_pPainter);
    }
    return action;
}

void CMfxToolBar::LoadPictures()
{
    m_pictures = SplitPictures(LoadSysColorBitmap(m_nBitmapId, palette()), m_imageSize.width(), palette());
}

void CMfxToolBar::ShowPicture(QAction* action, int image)
{
    // An index outside the loaded pictures, such as a separator's -1, gives an empty icon.
    const bool has = image >= 0 && image < static_cast<int>(m_pictures.size());
    action->setIcon(has ? m_pictures[static_cast<size_t>(image)] : QIcon());
}

void CMfxToolBar::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    // Before CreateToolBar the bitmap id is 0 and there are no pictures to recolour.
    if (event->type() != QEvent::PaletteChange || !m_nBitmapId) return;
    LoadPictures();
    for (const Entry& entry : m_buttons)
        if (entry.id) ShowPicture(entry.action, entry.image);
}

BOOL CMfxToolBar::SetFlatLook(BOOL flat)
{
    // Kept as well as applied, so that buttons made later by MakeButton follow it too.
    m_bFlat = flat;
    for (int index = 0; index < GetCount(); ++index)
        if (QToolButton* button = Button(index)) button->setAutoRaise(flat);
    return TRUE;
}

UINT CMfxToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].id : 0;
}

QAction* CMfxToolBar::ButtonAction(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].action : nullptr;
}

QToolButton* CMfxToolBar::Button(int index) const
{
    // An index out of range also gives id 0, so this one test covers it and separators.
    if (GetItemID(index) == 0) return nullptr;
    return qobject_cast<QToolButton*>(widgetForAction(ButtonAction(index)));
}

// Reads the state back from the shared action, so a change made through a menu shows here too. A
// disabled, checked button gives 0x0100 | 0x0200 = 0x0300.
UINT CMfxToolBar::GetButtonStyle(int index) const
{
    if (index < 0 || index >= GetCount()) return 0;
    const Entry& entry = m_buttons[static_cast<size_t>(index)];
    if (entry.id == 0) return TBBS_SEPARATOR;
    UINT style = TBBS_BUTTON;
    if (!entry.action->isEnabled()) style |= TBBS_DISABLED;
    if (entry.action->isChecked()) style |= TBBS_PRESSED;
    if (entry.indeterminate) style |= TBBS_INDETERMINATE;
    return style;
}

void CMfxToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount() || m_buttons[static_cast<size_t>(index)].id == 0) return;
    Entry& entry = m_buttons[static_cast<size_t>(index)];
    entry.action->setEnabled(!(style & TBBS_DISABLED));
    // Qt ignores setChecked on an action that is not checkable. One that has never been pressed is
    // left uncheckable, so that a plain command does not start to toggle when clicked.
    if (style & TBBS_PRESSED) entry.action->setCheckable(true);
    if (entry.action->isCheckable()) entry.action->setChecked(style & TBBS_PRESSED);
    entry.indeterminate = (style & TBBS_INDETERMINATE) != 0;
    if (QToolButton* button = Button(index)) {
        button->setProperty(kIndeterminate, entry.indeterminate);
        // Setting a dynamic property does not repaint the button by itself.
        button->update();
    }
}

void CMfxToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    if (index < 0 || index >= GetCount()) return;
    Entry& entry = m_buttons[static_cast<size_t>(index)];
    QAction* old = entry.action;
    // Only the separator bit of style is used here; the other bits have no effect.
    entry.id = (style & TBBS_SEPARATOR) ? 0 : id;
    entry.image = entry.id ? image : -1;
    entry.indeterminate = false;
    entry.action = MakeButton(entry, old);
    removeAction(old);
}

void CMfxToolBar::OnUpdateCmdUI(CMDIFrameWnd* target, bool disableIfNoHandler)
{
    if (!target) return;
    for (int index = 0; index < GetCount(); ++index) {
        if (m_buttons[static_cast<size_t>(index)].id == 0) continue;
        CMfxToolCmdUI ui(this, index);
        target->DoUpdate(&ui, disableIfNoHandler);
    }
    UpdateDialogControls(target, disableIfNoHandler);
}

namespace {

// The state of one control of the bar in its update pass.
class ControlCmdUI : public CCmdUI {
public:
    ControlCmdUI(UINT id, QWidget* control) : m_pControl(control) { m_nID = id; }
    void Enable(bool on = true) override
    {
        NoteEnabled(on);
        m_pControl->setEnabled(on);
    }
    void SetCheck(int check = 1) override
    {
        // A control has no indeterminate look here: 2 checks it just as 1 does.
        if (auto* button = qobject_cast<QAbstractButton*>(m_pControl); button && button->isCheckable())
            button->setChecked(check != 0);
    }
    void SetText(const CString& text) override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(m_pControl))
            button->setText(ToQString(text));
        else if (auto* label = qobject_cast<QLabel*>(m_pControl))
            label->setText(ToQString(text));
        else if (auto* edit = qobject_cast<QLineEdit*>(m_pControl))
            edit->setText(ToQString(text));
    }

private:
    QWidget* m_pControl;
};

}  // namespace

void CMfxToolBar::UpdateDialogControls(CMDIFrameWnd* target, bool disableIfNoHandler)
{
    if (!target) return;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bool isId = false;
        // Only a decimal object name counts as an id: "1001" gives 1001, while an empty name, as
        // on the bar's own tool buttons, fails and is skipped.
        const UINT id = control->objectName().toUInt(&isId);
        if (!isId || id == 0) continue;
        // Only a push button goes disabled for want of a handler.
        const auto* button = qobject_cast<QAbstractButton*>(control);
        // Checkable buttons keep their state; check boxes and radio buttons are also excluded by
        // type, whether or not they are checkable at the moment.
        const bool push = button && !button->isCheckable() && !qobject_cast<const QCheckBox*>(button) &&
                          !qobject_cast<const QRadioButton*>(button);
        ControlCmdUI ui(id, control);
        target->DoUpdate(&ui, disableIfNoHandler && push);
    }
}

CMfxToolCmdUI::CMfxToolCmdUI(CMfxToolBar* bar, int index) : m_pBar(bar), m_nIndex(index)
{
    m_nID = bar->GetItemID(index);
    m_pAction = bar->ButtonAction(index);
}

void CMfxToolCmdUI::Enable(bool on)
{
    NoteEnabled(on);
    UINT style = m_pBar->GetButtonStyle(m_nIndex) & ~TBBS_DISABLED;
    // Turning off a pressed button takes 0x0200 to 0x0100, which also unchecks the action shared
    // with the menus.
    if (!on) style = (style & ~TBBS_PRESSED) | TBBS_DISABLED;
    m_pBar->SetButtonStyle(m_nIndex, style);
}

void CMfxToolCmdUI::SetCheck(int check)
{
    const UINT old = m_pBar->GetButtonStyle(m_nIndex);
    UINT style = old & ~(TBBS_PRESSED | TBBS_INDETERMINATE);
    if (check == 1) style |= TBBS_PRESSED;
    if (check == 2) style |= TBBS_INDETERMINATE;
    // The pass runs again and again, so an unchanged state must not cause a repaint.
    if (style == old) return;
    m_pBar->SetButtonStyle(m_nIndex, style);
    m_pBar->update();
}

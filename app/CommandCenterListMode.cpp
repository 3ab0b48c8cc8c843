// The Command Center's list mode: the command box as an always-open list
// under its edit field, with the mouse and Delete-key handling of that list,
// and the main window's accelerators while the dialog has the focus.
//
// The list is a view over the command box's own model, so the history, the
// edit field and the list always show the same entries. Its first row starts
// 8 pixels below the edit field, where the hit test expects it.
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/CaptureApp.h"
#include "app/CommandCenterDlg.h"
#include "app/SettingsInts.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "resources/ResourceIds.h"

namespace {

// The buttons the open list covers.
constexpr int kCoveredButtons[] = {CCommandCenterDlg::IDC_DISPLAY_ALL,    CCommandCenterDlg::IDC_FIRMWARE_REV,
                                   CCommandCenterDlg::IDC_SETTING_RANGES, CCommandCenterDlg::IDC_COMMAND_BARCODE,
                                   CCommandCenterDlg::IDC_CLONE_BARCODE,  CCommandCenterDlg::IDC_SEND_NON_MENU,
                                   CCommandCenterDlg::IDC_SEND_COMMAND};

// The box's bottom edge in list mode, in the dialog's pixels.
constexpr int kListBottom = 350;
// Where the list's first row starts below the edit field.
constexpr int kListGap = 8;

}  // namespace

void CCommandCenterDlg::OnOpenList()
{
    StoreSettings();
    const bool toList = GetSettingsInt("SerComList", 0) == 0;
    SetListMode(toList);
    WriteSettingsInt("SerComList", toList ? 1 : 0);
    // The history comes back from the settings and the window to its place.
    OnInitDialog();
    RefreshControls();
}

void CCommandCenterDlg::SetListMode(bool on)
{
    m_bListMode = on;
    for (int id : kCoveredButtons)
        if (QWidget* button = GetDlgItem(id)) button->setVisible(!on);
    if (QWidget* help = GetDlgItem(IDC_LIST_HELP)) help->setVisible(on);
    SetDlgItemText(IDC_OPEN_LIST, on ? "Close list" : "Open list");
    m_nDragSource = -1;
    m_nDeleteIndex = -1;
    QComboBox* box = CommandBox();
    if (!box) return;
    if (on && !m_pOpenList) {
        m_pOpenList = new QListView(ControlParent());
        m_pOpenList->setObjectName(QStringLiteral("OpenList"));
        m_pOpenList->setModel(box->model());
        m_pOpenList->setUniformItemSizes(true);
        m_pOpenList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_pOpenList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pOpenList->setFont(box->font());
        m_pOpenList->viewport()->installEventFilter(this);
        // Picking an entry puts it in the edit field, as a simple combo box does.
        auto pick = [this](const QModelIndex& current) {
            QComboBox* b = CommandBox();
            if (!b || !current.isValid() || m_bRefreshing) return;
            b->setCurrentIndex(current.row());
            b->setEditText(b->itemText(current.row()));
        };
        QObject::connect(m_pOpenList->selectionModel(), &QItemSelectionModel::currentChanged, this, pick);
        QObject::connect(m_pOpenList, &QAbstractItemView::pressed, this, pick);
        QObject::connect(box, &QComboBox::currentIndexChanged, this, [this](int row) {
            if (m_pOpenList && row >= 0) m_pOpenList->setCurrentIndex(m_pOpenList->model()->index(row, 0));
        });
    }
    if (m_pOpenList) {
        PlaceOpenList();
        m_pOpenList->setVisible(on);
    }
}

void CCommandCenterDlg::PlaceOpenList()
{
    const QComboBox* box = CommandBox();
    if (!box || !m_pOpenList) return;
    const int frame = m_pOpenList->frameWidth();
    const int top = box->geometry().bottom() + 1 + kListGap - frame;
    m_pOpenList->setGeometry(box->x(), top, box->width(), std::max(0, kListBottom - top));
}

QRect CCommandCenterDlg::ListBoxScreenRect() const
{
    const QComboBox* box = CommandBox();
    if (!box || !m_pOpenList) return QRect();
    const QPoint topLeft = box->mapToGlobal(QPoint(0, 0));
    const QPoint bottom = m_pOpenList->mapToGlobal(QPoint(0, m_pOpenList->height()));
    return QRect(topLeft, QPoint(topLeft.x() + box->width() - 1, bottom.y() - 1));
}

int CCommandCenterDlg::ListTopIndex() const { return m_pOpenList ? m_pOpenList->verticalScrollBar()->value() : 0; }

void CCommandCenterDlg::SetListTopIndex(int top)
{
    if (m_pOpenList && m_pOpenList->verticalScrollBar()->value() != top)
        m_pOpenList->verticalScrollBar()->setValue(top);
}

int CCommandCenterDlg::ListHitTest(const QPoint& p, const QRect& box, int itemHeight, int editHeight, int topIndex)
{
    // Right and bottom are exclusive; the bounds themselves count as outside.
    const int left = box.x(), top = box.y(), right = box.x() + box.width(), bottom = box.y() + box.height();
    if (!(left < p.x() && p.x() < right && top < p.y() && p.y() < bottom - 8)) return -2;
    const int h = std::max(1, itemHeight);
    const int d = p.y() - top - editHeight;
    const int k = d >= 1 ? (d - 8) / h + 1 : d / h - 1;
    return k < 1 ? k : k + topIndex - 1;
}

int CCommandCenterDlg::ListHitTest(const QPoint& screen) const
{
    const QComboBox* box = CommandBox();
    if (!box || !m_pOpenList) return -2;
    const int itemHeight = box->count() > 0 ? m_pOpenList->sizeHintForRow(0) : box->fontMetrics().height();
    return ListHitTest(screen, ListBoxScreenRect(), itemHeight, box->height(), ListTopIndex());
}

bool CCommandCenterDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key no control took travels up to the box and the dialog; it is
        // pre-translated once, where it first arrived.
        auto* widget = static_cast<QWidget*>(watched);
        const bool travelling = event == m_pLastKey && m_pLastKeyTarget && widget->isAncestorOf(m_pLastKeyTarget);
        m_pLastKey = event;
        m_pLastKeyTarget = widget;
        if (travelling) return QDialog::eventFilter(watched, event);
    }
    if (m_bListMode && m_pOpenList && watched == m_pOpenList->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (ListModeMouse(static_cast<QMouseEvent*>(event))) return true;
            break;
        default: break;
        }
    }
    if (m_bListMode && event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        ListModeDeleteKey(false);
    return CDialog::eventFilter(watched, event);
}

bool CCommandCenterDlg::ListModeMouse(QMouseEvent* event)
{
    QComboBox* box = CommandBox();
    if (!box) return false;
    const bool right = event->button() == Qt::RightButton;
    // Right presses and releases act as left ones: the list sees a left button.
    if (right && event->type() != QEvent::MouseButtonDblClick) {
        QMouseEvent left(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                         Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QCoreApplication::sendEvent(m_pOpenList->viewport(), &left);
        return true;
    }
    if (event->button() != Qt::LeftButton && !right) return false;

    const int top = ListTopIndex();
    const int count = box->count();
    const int hit = ListHitTest(event->globalPosition().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress: m_nDragSource = hit < count ? hit : -1; return false;
    case QEvent::MouseButtonRelease: {
        m_bLastReleaseInBox = ListBoxScreenRect().contains(event->globalPosition().toPoint());
        const int target = std::min(hit, count - 1);
        const int source = m_nDragSource;
        m_nDragSource = -1;
        if (source < 0 || target < 0 || source == target) return false;
        const QString text = box->itemText(source);
        m_bRefreshing = true;
        if (target > source) {
            box->insertItem(target + 1, text);
            box->removeItem(source);
        } else {
            box->insertItem(target, text);
            box->removeItem(source + 1);
        }
        m_bRefreshing = false;
        // The list's own release handling would select the entry under the
        // mouse again; the moved entry is selected instead.
        box->setCurrentIndex(target);
        SetListTopIndex(top);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        if (hit >= count) return false;
        if (QLineEdit* edit = box->lineEdit()) edit->selectAll();
        SetListTopIndex(top);
        if (m_bLastReleaseInBox) {
            if (right)
                OnSendNonMenu();
            else
                OnSendCommand();
        }
        SetListTopIndex(top);
        return true;
    }
    default: return false;
    }
}

void CCommandCenterDlg::ListModeDeleteKey(bool down)
{
    QComboBox* box = CommandBox();
    QLineEdit* edit = box ? box->lineEdit() : nullptr;
    if (!edit) return;
    if (!down) {
        if (m_nDeleteIndex >= 0 && box->count() > 0) box->setCurrentIndex(std::min(m_nDeleteIndex, box->count() - 1));
        m_nDeleteIndex = -1;
        return;
    }
    // Only while the whole edit text is selected (or there is none) does the
    // key take the entry out; otherwise it edits the text as usual.
    const QString text = edit->text();
    if (!text.isEmpty() && edit->selectedText() != text) return;
    const int current = box->currentIndex();
    if (current < 0) return;
    m_nDeleteIndex = current;
    // The edit field keeps its text and selection, so the key then clears it.
    const int top = ListTopIndex();
    m_bRefreshing = true;
    box->removeItem(current);
    box->setEditText(text);
    edit->selectAll();
    m_bRefreshing = false;
    SetListTopIndex(top);
}

bool CCommandCenterDlg::PreTranslateMessage(QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_bListMode && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) ListModeDeleteKey(true);
    // Other keys are still delivered as they are.
    return RouteAccelerator(key);
}

bool CCommandCenterDlg::RouteAccelerator(QKeyEvent* event)
{
    const UINT id = MainWindowAcceleratorOf(event);
    if (!id) return false;
    // Esc is the program's Stop Reader key: here too it stops the reader
    // as the main window does, and the window does not close.
    if (id == orv::res::ID_STOP_READER || id == orv::res::ID_ALT_STOP_READER) {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) frame->SendCommand(id);
        return true;
    }
    if (event->isAutoRepeat()) return false;
    // A dialog's route: the dialog has no handler of the main window's
    // commands, so they go on to the application.
    if (CCmdTarget* app = CMDIFrameWnd::ApplicationTarget()) app->OnCmdMsg(id);
    return false;
}

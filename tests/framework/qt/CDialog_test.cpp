/*
 * Builds dialog templates in memory with CDlgTempl, has CDialog turn them into Qt widgets, and
 * checks the result through GetDlgItem, geometry and simulated input. Modeless tests go through
 * CreateIndirect and inspect the dialog directly; modal ones queue a zero timer first, because
 * DoModalIndirect does not return until the dialog ends. RecordingDialog logs the handler calls,
 * and the sample and large templates are shared between tests, so their ids, order and sizes are
 * part of what the tests expect. The included main supplies the one QApplication that the widgets
 * need.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "C_MFX/DlgTempl.h"
#include "framework/qt/CDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/StaticText.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/framework/qt/ReachableControls.h"

namespace {

// A dialog that records what reached its handlers.
class RecordingDialog : public CDialog {
public:
    // The label is looked up during the call, since a check made after creation could not tell
    // whether it already existed at this moment.
    bool OnInitDialog() override
    {
        initialised = true;
        labelAtInit = GetDlgItem(20) != nullptr;
        return true;
    }
    // Calls are kept in order of arrival and not passed on to the base class; the tests still
    // expect buttons 1 and 2 to end the dialog.
    void OnCommand(int id, int code) override { commands.push_back({id, code}); }

    bool initialised = false;
    bool labelAtInit = false;
    std::vector<std::pair<int, int>> commands;
};

// The caller picks the dialog style, so each test decides on caption and initial visibility.
// Positions and sizes are in dialog units. The order of the items matters: the template test reads
// the progress bar as items[5], counts seven items and cuts into the last one.
void BuildSample(CDlgTempl& templ, DWORD dialogStyle)
{
    templ.SetHeader(dialogStyle, 0, 0, 0, 200, 100);
    templ.SetCaption(u"Sample");
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(10, 10, 100, 9, 20, WS_CHILD | WS_VISIBLE | SS_CENTER, kStaticAtom, "Label");
    templ.AddItem(10, 30, 50, 14, 1, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    templ.AddItem(70, 30, 50, 14, 2, WS_CHILD | WS_VISIBLE, kButtonAtom, "Cancel");
    templ.AddItem(130, 30, 50, 14, 30, WS_CHILD | WS_VISIBLE, kButtonAtom, "Other");
    templ.AddItem(10, 50, 100, 12, 40, WS_CHILD | WS_VISIBLE, kEditAtom, "typed");
    // The one item without WS_VISIBLE, and one named by a class string instead of an atom, so both
    // paths are covered.
    templ.AddItem(10, 70, 184, 15, 50, WS_CHILD, kProgressClassName);
    templ.AddItem(120, 50, 70, 40, 60, WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, kListBoxAtom);
}

}  // namespace

TEST(CDialog, TemplateItemsBecomeWidgetsNamedByTheirIds)
{
    CDlgTempl templ;
    BuildSample(templ, WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    EXPECT_TRUE(dialog.initialised);
    EXPECT_TRUE(dialog.labelAtInit);  // the controls exist when OnInitDialog runs
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Sample");
    EXPECT_EQ(dialog.font().pointSize(), 8);

    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(20));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Label");
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    // The object name is the decimal id; UnreachableParts relies on this to tell template controls
    // from helper widgets.
    EXPECT_EQ(dialog.findChild<QLabel*>("20"), label);
    auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(1));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    ASSERT_NE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(40)), nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(40), "typed");
    auto* bar = qobject_cast<QProgressBar*>(dialog.GetDlgItem(50));
    ASSERT_NE(bar, nullptr);
    // The dialog itself is visible here, so a false result can only come from the bar's own hidden
    // state.
    EXPECT_FALSE(bar->isVisible());  // no WS_VISIBLE
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(60));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isSortingEnabled());
    // An id that the template does not hold yields null, not some other widget.
    EXPECT_EQ(dialog.GetDlgItem(99), nullptr);

    // Dialog units are a quarter of the font's average width and an eighth of its height.
    const QSize base = CDialog::DialogBaseUnits(dialog.font());
    EXPECT_GT(base.width(), 0);
    // Adding half the divisor rounds to the nearest pixel. With a base of 7 by 13, x is (10 * 7 +
    // 2) / 4 = 18 for an exact 17.5, and the height is (9 * 13 + 4) / 8 = 15 for 14.625.
    EXPECT_EQ(label->geometry(), QRect((10 * base.width() + 2) / 4, (10 * base.height() + 4) / 8,
                                       (100 * base.width() + 2) / 4, (9 * base.height() + 4) / 8));
    // size() leaves out the window frame, so the template's extent is that of the client area.
    EXPECT_EQ(dialog.size(), QSize((200 * base.width() + 2) / 4, (100 * base.height() + 4) / 8));

    dialog.SetDlgItemText(20, "Changed");
    EXPECT_EQ(dialog.GetDlgItemText(20), "Changed");
}

TEST(CDialog, AComboBoxIsOneLineHighWhateverItsDroppedListsHeight)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | DS_SETFONT, 0, 0, 0, 200, 100);
    templ.SetFont(8, u"MS Sans Serif");
    // The 64 units include the dropped list, so the closed box must take its height from the size
    // hint and only its width from the template.
    templ.AddItem(10, 10, 100, 64, 70, WS_CHILD | WS_VISIBLE, kComboBoxAtom);
    // At 8 units this box is lower than its size hint, which shows that the hint is an upper bound
    // and not a fixed height.
    templ.AddItem(10, 80, 100, 8, 71, WS_CHILD | WS_VISIBLE, kComboBoxAtom);
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    QWidget* tall = dialog.GetDlgItem(70);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->height(), tall->sizeHint().height());
    EXPECT_EQ(tall->width(), dialog.MapDialogRect(QRect(0, 0, 100, 64)).width());
    // One lower than a line keeps its own height.
    EXPECT_EQ(dialog.GetDlgItem(71)->height(), dialog.MapDialogRect(QRect(0, 0, 100, 8)).height());
}

TEST(CDialog, ButtonsAndKeysReachTheHandlers)
{
    CDlgTempl templ;
    BuildSample(templ, WS_POPUP | WS_CAPTION | DS_SETFONT);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    EXPECT_FALSE(dialog.isVisible());  // no WS_VISIBLE: hidden until shown
    dialog.show();

    // click() emits the signal synchronously, so the command is recorded by the time the call
    // returns.
    qobject_cast<QPushButton*>(dialog.GetDlgItem(30))->click();
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(60));
    list->addItem("entry");
    // The signal is emitted directly, without simulating a mouse; it needs a real item, hence the
    // entry added before it.
    emit list->itemDoubleClicked(list->item(0));
    ASSERT_EQ(dialog.commands.size(), 2u);
    EXPECT_EQ(dialog.commands[0], std::make_pair(30, BN_CLICKED));
    EXPECT_EQ(dialog.commands[1], std::make_pair(60, LBN_DBLCLK));

    // ESC is Cancel, which ends the dialog by default.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the dialog's state can be checked without running an event
    // loop.
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);

    // Ending a dialog only hides it: the same object is shown again, and its second ending must
    // replace the earlier result.
    dialog.show();
    qobject_cast<QPushButton*>(dialog.GetDlgItem(1))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);
}

TEST(CDialog, ModalDialogReturnsTheCodeItEndedWith)
{
    CDlgTempl templ;
    BuildSample(templ, WS_POPUP | WS_CAPTION | DS_SETFONT);
    RecordingDialog dialog;
    // The timer is armed before any control exists and fires inside the modal loop. Button 2 is
    // therefore looked up in the lambda; fetching it here would give null.
    QTimer::singleShot(0, &dialog, [&] { qobject_cast<QPushButton*>(dialog.GetDlgItem(2))->click(); });
    EXPECT_EQ(dialog.DoModalIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()), IDCANCEL);
}

TEST(CDialog, AModalDialogOpensOverTheMiddleOfItsOwner)
{
    // The owner given, or the main window when none is.
    QWidget mainWindow;
    mainWindow.setGeometry(300, 200, 640, 480);
    mainWindow.show();
    // With a null owner the dialog is expected to fall back on this window, which the first pass
    // of the loop checks.
    AfxSetMainWnd(&mainWindow);
    QWidget other;
    other.setGeometry(50, 600, 300, 200);
    other.show();
    for (QWidget* owner : {static_cast<QWidget*>(nullptr), &other}) {
        SCOPED_TRACE(owner ? "given owner" : "main window");
        QWidget* expected = owner ? owner : &mainWindow;
        CDlgTempl templ;
        BuildSample(templ, WS_POPUP | WS_CAPTION | DS_SETFONT);  // placed at 0, 0 by the template
        // A dialog can be built only once, so each pass needs a new one.
        RecordingDialog dialog;
        QRect seen;
        QWidget* seenOwner = nullptr;
        // Place and parent are captured while the dialog is open, and EndDialog then lets
        // DoModalIndirect return.
        QTimer::singleShot(0, &dialog, [&] {
            seen = dialog.frameGeometry();
            seenOwner = dialog.parentWidget();
            dialog.EndDialog(IDOK);
        });
        EXPECT_EQ(dialog.DoModalIndirect(templ.CreateTemplate(), owner, templ.GetTemplateSize()), IDOK);
        EXPECT_EQ(seenOwner, expected);
        const QPoint offset = seen.center() - expected->frameGeometry().center();
        // The distance is |dx| + |dy|, so a centre off by 3 and 5 pixels just passes. The slack
        // allows for rounding and frame sizes.
        EXPECT_LE(offset.manhattanLength(), 8) << seen.x() << "," << seen.y();
    }
    // The main window is a local of this test, so the global pointer must be cleared before it
    // goes out of scope.
    AfxSetMainWnd(nullptr);
}

TEST(CDialog, UnreadableTemplatesBuildNothing)
{
    {
        CDlgTempl templ;
        templ.SetHeader(WS_POPUP, 0, 0, 0, 50, 50);
        // One unknown window class must fail the whole dialog; the checks below make sure that no
        // partly built widgets stay behind.
        templ.AddItem(0, 0, 10, 10, 5, WS_CHILD | WS_VISIBLE, "NoSuchWindowClass");
        CDialog dialog;
        EXPECT_FALSE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
        EXPECT_FALSE(dialog.IsCreated());
        EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
    }
    {
        CDlgTempl templ;
        BuildSample(templ, WS_POPUP | DS_SETFONT);
        const void* built = templ.CreateTemplate();
        CDialog dialog;
        // The size passed in is what bounds the parser, since the buffer itself is complete. This
        // failure must also leave the dialog unbuilt, because the same object is created
        // successfully further down.
        EXPECT_FALSE(dialog.CreateIndirect(built, nullptr, templ.GetTemplateSize() - 8));  // last item cut short
        DialogTemplateContents contents;
        CString error;
        // The fixed DLGTEMPLATE header takes 18 bytes and the menu field after it starts with a
        // 16-bit word. With 19 bytes only half of that word is left, so the menu is the first part
        // reported.
        EXPECT_FALSE(ParseDialogTemplate(built, 19, contents, &error));
        EXPECT_EQ(error, "the menu runs past the template");
        EXPECT_TRUE(ParseDialogTemplate(built, templ.GetTemplateSize(), contents));
        EXPECT_EQ(contents.items.size(), 7u);
        EXPECT_EQ(contents.faceName, u"MS Sans Serif");
        // Index 5 is the progress bar, the sixth item that BuildSample adds; its class name comes
        // back as UTF-16 text.
        EXPECT_EQ(contents.items[5].className, u"msctls_progress32");
        // A dialog is built once.
        EXPECT_TRUE(dialog.CreateIndirect(built, nullptr, templ.GetTemplateSize()));
        // The refusal comes from the dialog being built already, as the same template was accepted
        // just before.
        EXPECT_FALSE(dialog.CreateIndirect(built, nullptr, templ.GetTemplateSize()));
    }
}

TEST(CDialog, ModifyStyleAddsACaptionInPlace)
{
    CDlgTempl templ;
    BuildSample(templ, WS_POPUP | DS_SETFONT | WS_VISIBLE);
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // geometry() excludes the frame, so the client area must stay in place while a title bar is
    // added around it.
    const QRect before = dialog.geometry();
    // Nothing is removed and WS_CAPTION is added. Qt hides a widget when its window flags are
    // changed, so the visibility check at the end shows that the dialog is shown again.
    dialog.ModifyStyle(0, WS_CAPTION);
    EXPECT_FALSE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(dialog.geometry(), before);
    EXPECT_TRUE(dialog.isVisible());
}

// A static text's tabs move on to stops eight average characters apart, as the
// system's static control draws them: the parts of a legend keep their columns
// and never run together.
TEST(CDialog, AStaticTextsTabsMoveToStopsEightCharactersApart)
{
    // The two tabs in a row make an empty third piece, which must still take up a column of its
    // own.
    const QString text = QStringLiteral("F3 = Exit\tF6 = Inquiry\t\tF7");
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 0, 0, 0, 300, 40);
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(4, 10, 290, 10, 20, WS_CHILD | WS_VISIBLE | SS_LEFT, kStaticAtom, text.toLatin1().constData());
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(20));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);

    const QFontMetrics metrics(label->font());
    const int stop = 8 * metrics.averageCharWidth();
    const QStringList pieces = text.split(QLatin1Char('\t'));
    const std::vector<int> offsets = CStaticText::PieceOffsets(text, metrics);
    ASSERT_EQ(offsets.size(), size_t(pieces.size()));
    for (size_t i = 1; i < offsets.size(); ++i) {
        const int end = offsets[i - 1] + metrics.horizontalAdvance(pieces[qsizetype(i - 1)]);
        // An offset is the first stop strictly beyond the end of the previous piece. With a stop
        // of 48, an end at 50 gives (50 / 48 + 1) * 48 = 96, and an end at exactly 48 also gives
        // 96, so neighbouring pieces never touch.
        EXPECT_EQ(offsets[i], (end / stop + 1) * stop) << i;
    }
    EXPECT_GE(label->sizeHint().width(), CStaticText::ExpandedWidth(text, metrics));

    // Drawn so: no ink between the end of "F3 = Exit" and the stop of the next part.
    const QImage drawn = label->grab().toImage();
    // The bottom right corner lies clear of the text and serves as the background colour.
    const QRgb background = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
    // Reports whether any pixel in column x differs from the background.
    auto inked = [&](int x) {
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixel(x, y) != background) return true;
        return false;
    };
    const int left = label->contentsRect().left();
    // One pixel is left out at either side, so that glyph edges at the borders of the gap do not
    // count as ink.
    const int gapFrom = left + metrics.horizontalAdvance(pieces[0]) + 1, gapTo = left + offsets[1] - 1;
    // Without a real gap the loop below would run zero times and pass without checking anything.
    ASSERT_LT(gapFrom, gapTo);
    for (int x = gapFrom; x < gapTo; ++x)
        EXPECT_FALSE(inked(x)) << x;
    bool secondPart = false;
    // Looks up to one stop further for the second part, so an empty drawing cannot pass as a clean
    // gap; the image width keeps pixel() within range.
    for (int x = gapTo + 1; x < std::min(drawn.width(), gapTo + stop) && !secondPart; ++x)
        secondPart = inked(x);
    EXPECT_TRUE(secondPart);
}

namespace {

constexpr DWORD kAutoRadio = 0x9;

// Sends the key to the dialog's own focus widget, which works even when the window is not active.
// Some control must have the focus beforehand. Qt reports Shift+Tab as Key_Backtab, hence the
// separate key code.
void Tab(QWidget& dialog, bool back = false)
{
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(dialog.focusWidget(), &tab);
}

}  // namespace

// Tab enters a group of radio buttons at the checked one, where Space would
// change nothing, and leaves it past the others; Shift+Tab the same backwards.
TEST(CDialog, TabEntersARadioGroupAtItsCheckedButton)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 200, 100);
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(10, 5, 100, 12, 40, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kEditAtom, "before");
    // WS_GROUP opens the radio group here, and the next WS_GROUP, on the edit 44, closes it. Only
    // this first button carries WS_TABSTOP.
    templ.AddItem(10, 20, 100, 10, 41, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | kAutoRadio, kButtonAtom, "None");
    templ.AddItem(10, 31, 100, 10, 42, WS_CHILD | WS_VISIBLE | kAutoRadio, kButtonAtom, "L-V");
    templ.AddItem(10, 42, 100, 10, 43, WS_CHILD | WS_VISIBLE | kAutoRadio, kButtonAtom, "Huffman");
    templ.AddItem(10, 60, 100, 12, 44, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, kEditAtom, "after");
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    dialog.show();
    auto* huffman = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(43));
    // The last button is checked although it has no tab stop of its own, so landing on it shows
    // that the checked state decides and not the template's style.
    huffman->setChecked(true);

    dialog.GetDlgItem(40)->setFocus();
    Tab(dialog);
    EXPECT_EQ(dialog.focusWidget(), huffman);
    Tab(dialog);
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(44));
    Tab(dialog, true);
    EXPECT_EQ(dialog.focusWidget(), huffman);
    Tab(dialog, true);
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(40));
    EXPECT_TRUE(huffman->isChecked());

    // With none checked, Tab lands on the first it meets.
    huffman->setAutoExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // just for this call. The focus is still on edit 40, from where the next Tab enters the group.
    huffman->setChecked(false);
    huffman->setAutoExclusive(true);
    Tab(dialog);
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(41));
}

namespace {

// Wider and taller than the offscreen screen (800 x 800): a label at the top
// left, an edit in the middle, a check box at the top right and the buttons at
// the bottom right.
constexpr DWORD kAutoCheck = 0x3;

// The items are added in the order Tab is expected to visit them: 40, 41, 1, 2. Two Tabs from the
// edit in the middle therefore reach OK in the far corner.
void BuildLarge(CDlgTempl& templ, DWORD dialogStyle)
{
    templ.SetHeader(dialogStyle, 0, 0, 0, 700, 560);
    templ.SetCaption(u"Large");
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(7, 7, 100, 9, 20, WS_CHILD | WS_VISIBLE, kStaticAtom, "Label");
    templ.AddItem(300, 250, 100, 12, 40, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kEditAtom, "middle");
    templ.AddItem(600, 7, 90, 10, 41, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kAutoCheck, kButtonAtom, "Far");
    templ.AddItem(580, 540, 50, 14, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    templ.AddItem(640, 540, 50, 14, 2, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kButtonAtom, "Cancel");
}

// Joins the findings one per line, so an empty string means that everything can be reached and a
// failed comparison prints the details. The call processes events and scrolls the dialog as it
// goes.
std::string Unreachable(QWidget& dialog)
{
    std::string all;
    for (const std::string& part : UnreachableParts(dialog))
        all += part + "\n";
    return all;
}

}  // namespace

// A dialog larger than the screen's available area opens within it, and every
// control can be brought into view there: by Tab, by scrolling, after the user
// made the window smaller still. One that fits keeps the template's size.
TEST(CDialog, ADialogLargerThanItsScreenOpensWithinItWithEveryControlInReach)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    CDlgTempl templ;
    BuildLarge(templ, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(templ.CreateTemplate(), nullptr, templ.GetTemplateSize()));
    // Makes sure the template really exceeds the screen with the current font; otherwise the
    // checks that follow would prove nothing about scrolling.
    ASSERT_GT(dialog.MapDialogRect(QRect(0, 0, 700, 560)).height(), area.height());
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << PlaceText(dialog.frameGeometry());

    // Tab to the bottom right shows the button it lands on.
    auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    dialog.GetDlgItem(40)->setFocus();
    Tab(dialog);
    Tab(dialog);
    ASSERT_EQ(dialog.focusWidget(), ok);
    // Being inside the screen's area is not enough, as a scrolled-out button could still map
    // there; the visible region checked next is clipped by the widgets around it.
    EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    EXPECT_EQ(ok->visibleRegion().boundingRect(), ok->rect());  // not scrolled out of the window's view

    // This has to come after the Tab checks, because it scrolls controls into view itself and
    // would hide a Tab that failed to do so.
    EXPECT_EQ(Unreachable(dialog), "");
    dialog.resize(300, 200);
    EXPECT_EQ(Unreachable(dialog), "");

    // Its controls keep their ways to the handlers.
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(41))->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return goes to the dialog itself and is expected to press the default button, OK.
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);

    // Modal, over its owner.
    CDlgTempl modal;
    BuildLarge(modal, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    RecordingDialog asked;
    // The starting text is not empty, so the test fails if the timer never runs.
    std::string unreached = "not shown";
    QTimer::singleShot(0, &asked, [&] {
        unreached = Unreachable(asked);
        asked.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(asked.DoModalIndirect(modal.CreateTemplate(), nullptr, modal.GetTemplateSize()), IDCANCEL);
    EXPECT_EQ(unreached, "");

    CDlgTempl small;
    BuildSample(small, WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE);
    RecordingDialog fits;
    ASSERT_TRUE(fits.CreateIndirect(small.CreateTemplate(), nullptr, small.GetTemplateSize()));
    EXPECT_EQ(fits.size(), fits.MapDialogRect(QRect(0, 0, 200, 100)).size());
    // The label's parent is the dialog itself, so no scroll area is put in between when the
    // template fits the screen.
    EXPECT_EQ(fits.GetDlgItem(20)->parentWidget(), &fits);
}

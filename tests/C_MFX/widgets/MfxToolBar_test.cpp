// The flat toolbar on a real frame: its buttons from the toolbar resource or
// from the given list, each with its picture of the strip; the update pass that
// presses, releases and marks buttons through the frame's rules; the flat look
// and the pictures following the palette.
#include "C_MFX/MfxToolBar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <set>

#include "C_MFX/ToolbarImages.h"
#include "framework/qt/MDIFrameWnd.h"
#include "resources/ResourceIds.h"
#include "resources/ToolbarResources.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// Rules and handlers as a test sets them.
class RuleFrame : public CMDIFrameWnd {
public:
    // Each value goes to SetCheck as it stands: 0 releases, 1 presses, 2 marks the button
    // indeterminate. A command that is not in the map has no check rule at all, which is not the
    // same as 0.
    std::map<UINT, int> checks;
    std::map<UINT, bool> radios;
    std::set<UINT> disabled;
    // Commands that HasCommandHandler answers for. The pass uses that answer for commands without
    // a rule of their own.
    std::set<UINT> handled;

    // The three rules add up instead of excluding one another, and disabling comes last: a command
    // in both checks and disabled is first checked, then disabled. True tells the caller that a
    // rule spoke; only when none did is the base frame asked.
    bool OnUpdateCmdUI(CCmdUI* ui) override
    {
        bool ruled = false;
        if (auto it = checks.find(ui->m_nID); it != checks.end()) {
            ui->SetCheck(it->second);
            ruled = true;
        }
        if (auto it = radios.find(ui->m_nID); it != radios.end()) {
            ui->SetRadio(it->second);
            ruled = true;
        }
        if (disabled.count(ui->m_nID)) {
            ui->Enable(false);
            ruled = true;
        }
        return ruled || CMDIFrameWnd::OnUpdateCmdUI(ui);
    }
    bool HasCommandHandler(UINT id) const override { return handled.count(id) || CMDIFrameWnd::HasCommandHandler(id); }
    // Claims the command without doing anything, so a test can have a handled command with no side
    // effect.
    bool OnCmdMsg(UINT id) override { return handled.count(id) ? true : CMDIFrameWnd::OnCmdMsg(id); }
};

// A bar that finds no toolbar resource, as a program without one would.
class ListBar : public CMfxToolBar {
public:
    using CMfxToolBar::CMfxToolBar;

protected:
    // Hides even the resource that IDR_MAINFRAME really has, so CreateToolBar must use the list it
    // is given. The picture strip is still found under the same id.
    const ToolbarResource* FindToolbarResource(UINT) const override { return nullptr; }
};

// QImage's comparison also looks at the pixel format, so every picture is brought to one format
// before it is compared.
QImage Picture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Loads the strip afresh in the widget's present palette and cuts out one cell: index 2 covers x
// from 32 to 47. A comparison after a palette change therefore expects the new colours.
QImage StripPicture(const QWidget& widget, int index)
{
    return LoadSysColorBitmap(IDR_MAINFRAME, widget.palette()).copy(index * 16, 0, 16, 16);
}

}  // namespace

TEST(MfxToolBar, ButtonsComeFromTheToolbarResourceElseFromTheList)
{
    // The 0 stands for a separator. The list differs from the resource, so the first block also
    // shows that the resource wins when both are there.
    const UINT list[] = {ID_FILE_SAVE, 0, ID_FILE_OPEN};
    {
        RuleFrame frame;
        auto* bar = new CMfxToolBar(&frame);
        ASSERT_TRUE(bar->CreateToolBar(&frame, IDR_MAINFRAME, list, 3));
        const ToolbarResource* resource = FindToolbar(IDR_MAINFRAME);
        ASSERT_EQ(bar->GetCount(), int(resource->entries.size()));
        // Counts apart from i, because a separator takes an entry but no picture. It moves on only
        // for real buttons.
        int picture = 0;
        for (int i = 0; i < bar->GetCount(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(bar->GetItemID(i), resource->entries[size_t(i)]);
            if (!bar->GetItemID(i)) {
                EXPECT_TRUE(bar->ButtonAction(i)->isSeparator());
                EXPECT_EQ(bar->GetButtonStyle(i), TBBS_SEPARATOR);
                continue;
            }
            // The button shares the frame's action of its command and shows the
            // next picture of the strip.
            EXPECT_EQ(bar->ButtonAction(i), frame.FindCommandAction(bar->GetItemID(i)));
            EXPECT_EQ(Picture(bar->ButtonAction(i)->icon()), StripPicture(*bar, picture++));
        }
        EXPECT_EQ(bar->objectName(), QString::number(CMfxToolBar::AFX_IDW_TOOLBAR));
        EXPECT_EQ(frame.toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
        EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    }
    {
        RuleFrame frame;
        auto* bar = new ListBar(&frame);
        ASSERT_TRUE(bar->CreateToolBar(&frame, IDR_MAINFRAME, list, 3));
        ASSERT_EQ(bar->GetCount(), 3);
        EXPECT_EQ(bar->GetItemID(0), ID_FILE_SAVE);
        EXPECT_EQ(bar->GetItemID(1), 0u);
        EXPECT_EQ(bar->GetItemID(2), ID_FILE_OPEN);
        EXPECT_EQ(Picture(bar->ButtonAction(0)->icon()), StripPicture(*bar, 0));
        // Entry 2 shows picture 1, since the separator at entry 1 uses up no cell of the strip.
        EXPECT_EQ(Picture(bar->ButtonAction(2)->icon()), StripPicture(*bar, 1));
        // An entry turned into a separator.
        bar->SetButtonInfo(2, 0, TBBS_SEPARATOR, 0);
        EXPECT_EQ(bar->GetItemID(2), 0u);
        EXPECT_TRUE(bar->actions().at(2)->isSeparator());
        // Still three actions: the separator took the place of the old action and was not added
        // beside it.
        EXPECT_EQ(bar->actions().size(), 3);
    }
    RuleFrame frame;
    EXPECT_FALSE(CMfxToolBar(&frame).CreateToolBar(&frame, 99, list, 3));  // no such bitmap
    // With neither a resource nor a list there is nothing to make buttons from, so creation fails.
    // The same null list is fine for a plain CMfxToolBar, as the tests below use it, because the
    // resource supplies the entries.
    EXPECT_FALSE(ListBar(&frame).CreateToolBar(&frame, IDR_MAINFRAME, nullptr, 0));
}

TEST(MfxToolBar, TheUpdatePassPressesReleasesAndMarksButtons)
{
    RuleFrame frame;
    auto* bar = new CMfxToolBar(&frame);
    ASSERT_TRUE(bar->CreateToolBar(&frame, IDR_MAINFRAME, nullptr, 0));
    // Finds buttons by command, so the test does not depend on their order in the resource; -1
    // means the command is not on the bar.
    auto indexOf = [&](UINT id) {
        for (int i = 0; i < bar->GetCount(); ++i)
            if (bar->GetItemID(i) == id) return i;
        return -1;
    };
    const int snapshot = indexOf(ID_SNAPSHOT), aimer = indexOf(ID_USE_AIMER), gray = indexOf(ID_GRAY_SCALE_IMAGE);
    const int open = indexOf(ID_FILE_OPEN), save = indexOf(ID_FILE_SAVE);
    // One pass covers five cases: aimer pressed, gray indeterminate, snapshot checked but
    // disabled, open handled without a rule, and save with neither rule nor handler.
    frame.checks = {{ID_USE_AIMER, 1}, {ID_GRAY_SCALE_IMAGE, 2}, {ID_SNAPSHOT, 1}};
    frame.disabled = {ID_SNAPSHOT};
    frame.handled = {ID_FILE_OPEN, ID_USE_AIMER, ID_GRAY_SCALE_IMAGE};
    frame.OnIdleUpdate();
    EXPECT_EQ(bar->GetButtonStyle(aimer), TBBS_PRESSED);
    EXPECT_TRUE(bar->Button(aimer)->isChecked());
    EXPECT_EQ(bar->GetButtonStyle(gray), TBBS_INDETERMINATE);
    // Checked, then disabled: the button is released.
    EXPECT_EQ(bar->GetButtonStyle(snapshot), TBBS_DISABLED);
    EXPECT_FALSE(bar->Button(snapshot)->isEnabled());
    // Without a rule: enabled exactly when handled.
    EXPECT_EQ(bar->GetButtonStyle(open), TBBS_BUTTON);
    EXPECT_EQ(bar->GetButtonStyle(save), TBBS_DISABLED);

    // An indeterminate button looks unlike its plain self.
    bar->resize(bar->sizeHint());
    frame.show();
    // Draws the button anew at each call, so the same lambda gives the look before and after the
    // rule changes.
    auto look = [&] { return bar->Button(gray)->grab().toImage(); };
    const QImage marked = look();
    frame.checks[ID_GRAY_SCALE_IMAGE] = 0;
    frame.OnIdleUpdate();
    EXPECT_EQ(bar->GetButtonStyle(gray), TBBS_BUTTON);
    EXPECT_NE(look(), marked);

    // Unchecking releases; a hidden bar is left alone.
    frame.checks[ID_USE_AIMER] = 0;
    frame.OnIdleUpdate();
    EXPECT_EQ(bar->GetButtonStyle(aimer), TBBS_BUTTON);
    // The first pass updated the bar before the frame was ever shown, so an unshown frame does not
    // count as hidden; hiding the bar itself is what stops the pass.
    bar->hide();
    frame.checks[ID_USE_AIMER] = 1;
    frame.OnIdleUpdate();
    // The rule now says 1, but the style is still the one left by the last pass before the bar was
    // hidden.
    EXPECT_EQ(bar->GetButtonStyle(aimer), TBBS_BUTTON);
}

TEST(MfxToolBar, ARadioRulePressesItsButtonAndControlsOnTheBarFollowTheirRules)
{
    RuleFrame frame;
    auto* bar = new CMfxToolBar(&frame);
    ASSERT_TRUE(bar->CreateToolBar(&frame, IDR_MAINFRAME, nullptr, 0));
    // -1 marks a command not found; the assertions after the loop stop the test before such a
    // value is used as an index.
    int full = -1, half = -1;
    for (int i = 0; i < bar->GetCount(); ++i) {
        if (bar->GetItemID(i) == ID_FULL_RESOLUTION) full = i;
        if (bar->GetItemID(i) == ID_HALF_RESOLUTION) half = i;
    }
    ASSERT_GE(full, 0);
    ASSERT_GE(half, 0);
    frame.radios = {{ID_FULL_RESOLUTION, true}, {ID_HALF_RESOLUTION, false}};
    frame.handled = {ID_FULL_RESOLUTION, ID_HALF_RESOLUTION};
    frame.OnIdleUpdate();
    // Only the pressed bit is compared, so other style bits on a radio button do not matter here.
    EXPECT_EQ(bar->GetButtonStyle(full) & TBBS_PRESSED, TBBS_PRESSED);
    EXPECT_EQ(bar->GetButtonStyle(half) & TBBS_PRESSED, 0u);
    // The rules are swapped so that each button is seen both pressed and released.
    frame.radios = {{ID_FULL_RESOLUTION, false}, {ID_HALF_RESOLUTION, true}};
    frame.OnIdleUpdate();
    EXPECT_EQ(bar->GetButtonStyle(full) & TBBS_PRESSED, 0u);
    EXPECT_EQ(bar->GetButtonStyle(half) & TBBS_PRESSED, TBBS_PRESSED);

    // Controls named by their command id.
    auto control = [&](QWidget* widget, UINT id) {
        widget->setObjectName(QString::number(id));
        bar->addWidget(widget);
        return widget;
    };
    QWidget* handled = control(new QPushButton("open"), ID_FILE_OPEN);
    QWidget* unhandled = control(new QPushButton("save"), ID_FILE_SAVE);
    QWidget* ruledOff = control(new QPushButton("snap"), ID_SNAPSHOT);
    auto* unhandledBox = static_cast<QCheckBox*>(control(new QCheckBox("trigger"), ID_TRIGGER_ON));
    auto* checkedBox = static_cast<QCheckBox*>(control(new QCheckBox("aimer"), ID_USE_AIMER));
    // Has no object name and thus no command, so the pass must leave it enabled although no
    // handler exists for it.
    auto* unnamed = new QPushButton("other");
    bar->addWidget(unnamed);
    // Adds to the handled set, while the next two lines replace their maps whole, dropping nothing
    // that the radio rules need.
    frame.handled.insert(ID_FILE_OPEN);
    frame.disabled = {ID_SNAPSHOT};
    frame.checks = {{ID_USE_AIMER, 1}};
    frame.OnIdleUpdate();
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(unhandled->isEnabled());  // a push button without a handler
    EXPECT_FALSE(ruledOff->isEnabled());
    EXPECT_TRUE(unhandledBox->isEnabled());  // a check box keeps its state
    EXPECT_TRUE(checkedBox->isChecked());
    EXPECT_TRUE(unnamed->isEnabled());
    // The aimer keeps a rule with value 0, which is what unchecks the box. The snapshot loses its
    // rule altogether and falls back to the question of a handler.
    frame.checks = {{ID_USE_AIMER, 0}};
    frame.disabled = {};
    frame.OnIdleUpdate();
    EXPECT_FALSE(checkedBox->isChecked());
    EXPECT_FALSE(ruledOff->isEnabled());  // no rule now and no handler: a push button goes off
}

TEST(MfxToolBar, FlatLookAndPicturesInTheNewColours)
{
    RuleFrame frame;
    auto* bar = new CMfxToolBar(&frame);
    ASSERT_TRUE(bar->CreateToolBar(&frame, IDR_MAINFRAME, nullptr, 0));
    EXPECT_FALSE(bar->IsFlat());
    EXPECT_FALSE(bar->Button(0)->autoRaise());
    // The result is TRUE for switching on and off alike, so it reports success and not the former
    // look. The look itself is read from the button's autoRaise.
    EXPECT_TRUE(bar->SetFlatLook(TRUE));
    EXPECT_TRUE(bar->Button(0)->autoRaise());
    EXPECT_TRUE(bar->SetFlatLook(FALSE));
    EXPECT_FALSE(bar->Button(0)->autoRaise());

    // The open folder's outline is drawn in the button text colour.
    QPalette palette = bar->palette();
    palette.setColor(QPalette::ButtonText, QColor(250, 0, 0));
    // No update call follows: setting the palette must by itself make the bar renew its pictures.
    bar->setPalette(palette);
    const QImage open = Picture(bar->ButtonAction(0)->icon());
    EXPECT_EQ(open.pixel(0, 15), qRgb(250, 0, 0));
    // The single pixel above proves the new colour; this compares the whole picture with a strip
    // loaded in the changed palette.
    EXPECT_EQ(open, StripPicture(*bar, 0));
}

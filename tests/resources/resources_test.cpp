// The resource tables hold together: every item a user can reach has its
// prompt, popups close, and the toolbar and panes are as the frame expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "resources/AcceleratorResources.h"
#include "resources/BitmapResources.h"
#include "resources/MenuResources.h"
#include "resources/StringResources.h"
#include "resources/ToolbarResources.h"

using namespace orv::res;

// Cross-checks the menu, toolbar, bitmap, string and accelerator tables through the ids they
// share. LoadResourceString is the common link: menu items, toolbar buttons and accelerator keys
// look up their prompt by command id, while IDR_MAINFRAME ties the toolbar to its bitmap and names
// the key table. Lookups answer an unknown id with null, which the tests use for their negative
// cases. Table sizes and some positions are pinned, so adding a menu, button or key means changing
// the numbers here too.
TEST(Resources, EveryMenuIsBalancedAndEveryItemHasAPrompt)
{
    ASSERT_EQ(Menus().size(), 4u);
    for (const MenuResource& menu : Menus()) {
        int depth = 0;
        for (const MenuEntry& e : menu.entries) {
            if (e.kind == MenuKind::Popup) ++depth;
            if (e.kind == MenuKind::EndPopup) {
                ASSERT_GT(depth--, 0) << "menu " << menu.id;
            }
            if (e.kind != MenuKind::Item) continue;
            ASSERT_GT(depth, 0) << "menu " << menu.id << " item " << e.command << " outside a popup";
            const char* prompt = LoadResourceString(e.command);
            ASSERT_NE(prompt, nullptr) << "menu " << menu.id << " item " << e.text;
            EXPECT_GT(std::strlen(prompt), 0u);
        }
        EXPECT_EQ(depth, 0) << "menu " << menu.id;
    }
    EXPECT_EQ(FindMenu(1), nullptr);
}

TEST(Resources, MenuTextsAreTheProgramsOwnWithoutPlaceholderMarks)
{
    int abouts = 0;
    for (const MenuResource& menu : Menus()) {
        for (const MenuEntry& e : menu.entries) {
            // Entries may have no text, and strchr must not be given a null pointer.
            if (!e.text) continue;
            EXPECT_EQ(std::strchr(e.text, '*'), nullptr) << "menu " << menu.id << ": " << e.text;
            if (e.kind == MenuKind::Item && e.command == ID_APP_ABOUT) {
                // Each match is counted, so the total of 4 below also catches a menu that lacks
                // the item or has it twice while another has none only if the counts differ.
                EXPECT_STREQ(e.text, "&About Orvane...");
                ++abouts;
            }
        }
    }
    EXPECT_EQ(abouts, 4) << "every menu's Help has About";
}

TEST(Resources, ToolbarEntriesAndButtonsWithoutPrompt)
{
    const ToolbarResource* toolbar = FindToolbar(IDR_MAINFRAME);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->buttonWidth, 16);
    // The 28 entries include the 6 separators, leaving 22 buttons.
    EXPECT_EQ(toolbar->entries.size(), 28u);
    int separators = 0;
    for (Id id : toolbar->entries) {
        if (id == ID_SEPARATOR) {
            ++separators;
            continue;
        }
        // The one button no menu, prompt or handler knows.
        if (id == ID_UNASSIGNED_BUTTON)
            EXPECT_EQ(LoadResourceString(id), nullptr);
        else
            EXPECT_NE(LoadResourceString(id), nullptr) << id;
    }
    EXPECT_EQ(separators, 6);
    // Positions count separators as well.
    EXPECT_EQ(toolbar->entries[24], ID_CODEWELL);
    EXPECT_EQ(toolbar->entries[25], ID_DECODE_IMAGE);
}

TEST(Resources, TheToolbarBitmapHasOnePictureForEachButton)
{
    const ToolbarResource* toolbar = FindToolbar(IDR_MAINFRAME);
    const BitmapResource* bitmap = FindBitmap(IDR_MAINFRAME);
    ASSERT_TRUE(toolbar && bitmap);
    EXPECT_EQ(FindBitmap(1), nullptr);
    // Separators take an entry in the toolbar but have no picture in the bitmap.
    const int buttons = static_cast<int>(
        std::count_if(toolbar->entries.begin(), toolbar->entries.end(), [](Id id) { return id != ID_SEPARATOR; }));
    EXPECT_EQ(bitmap->cellWidth, toolbar->buttonWidth);
    EXPECT_EQ(bitmap->height, toolbar->buttonHeight);
    ASSERT_EQ(bitmap->PictureCount(), buttons);
    // The rows are stored picture after picture, so row y of picture p is at p * height + y. Pixel
    // instead takes coordinates in one wide strip, where the same picture starts at x = p *
    // cellWidth.
    ASSERT_EQ(bitmap->rows.size(), size_t(buttons * bitmap->height));

    std::set<std::string> pictures;
    for (int picture = 0; picture < buttons; ++picture) {
        SCOPED_TRACE(picture);
        std::string pixels;
        int drawn = 0;
        for (int y = 0; y < bitmap->height; ++y) {
            EXPECT_EQ(std::strlen(bitmap->rows[size_t(picture * bitmap->height + y)]), size_t(bitmap->cellWidth));
            for (int x = 0; x < bitmap->cellWidth; ++x) {
                const int colour = bitmap->Pixel(picture * bitmap->cellWidth + x, y);
                // Has to stop the test, because the colour is used below to build a letter.
                ASSERT_GE(colour, 0) << "a letter that names no colour at " << x << "," << y;
                drawn += colour != kColourLightGrey;
                // One letter for each pixel turns the picture into a string that a set can
                // compare.
                pixels += char('a' + colour);
            }
        }
        EXPECT_GT(drawn, 10);  // the face alone would show as an empty button
        EXPECT_TRUE(pictures.insert(pixels).second) << "the same picture twice";
    }
    // Width() is one past the last column, so this is the nearest x outside the bitmap.
    EXPECT_EQ(bitmap->Pixel(bitmap->Width(), 0), -1);
    EXPECT_EQ(StandardColours()[kColourLightGrey].red, 192);
    EXPECT_EQ(StandardColours()[kColourDarkGrey].green, 128);
}

TEST(Resources, PaneWidthsAreRunsOfBlanks)
{
    const struct {
        Id id;
        size_t blanks;
    } panes[] = {{ID_INDICATOR_CURSOR, 18}, {ID_INDICATOR_COLOR, 32}, {ID_INDICATOR_ZOOM, 22}, {ID_INDICATOR_PORT, 38}};
    for (const auto& pane : panes) {
        const std::string text = LoadResourceString(pane.id);
        // The comparison is exact: one blank more or fewer, or any other character, fails.
        EXPECT_EQ(text, std::string(pane.blanks, ' ')) << pane.id;
    }
}

TEST(Resources, AcceleratorsReachCommandsWithPrompts)
{
    const AcceleratorTable* table = FindAccelerators(IDR_MAINFRAME);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->entries.size(), 16u);
    // The pair is what must be unique; the same key may appear again with other modifiers.
    std::set<std::pair<int, int>> keys;
    for (const Accelerator& a : table->entries) {
        EXPECT_TRUE(keys.insert({a.modifiers, a.key}).second) << "key " << a.key << " twice";
        EXPECT_NE(LoadResourceString(a.command), nullptr) << a.command;
    }
    EXPECT_TRUE(keys.count({ACCEL_CONTROL | ACCEL_ALT | ACCEL_SHIFT, 'B'}));
}

/*
 * Checks what ShowMessageBox returns with and without an installed IMessageBoxes object. Without
 * one, the answer follows from the default button in the type; with one, the request goes to its
 * Show and that answer comes back. The installed pointer outlives a test, so both tests need it to
 * be null at their start, and the second sets it back to null.
 */
#include "services/MessageBoxes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Call {
    CString text;
    UINT type;
    CString caption;
};

class ScriptedBoxes : public IMessageBoxes {
public:
    int Show(const CString& text, UINT type, const CString& caption) override
    {
        calls.push_back({text, type, caption});
        return answer;
    }
    std::vector<Call> calls;
    // Neither button set requested through these boxes has a Retry button, so this answer can only
    // have come from here.
    int answer = IDRETRY;
};

TEST(MessageBoxes, WithoutBoxesEachIsAnsweredWithItsDefaultButton)
{
    ASSERT_EQ(GetMessageBoxes(), nullptr);
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowMessageBox("Corrupt BMP file", c.type), c.answer) << c.type;
}

TEST(MessageBoxes, InstalledBoxesGetTheRequestAndGiveTheAnswer)
{
    ScriptedBoxes boxes;
    EXPECT_EQ(SetMessageBoxes(&boxes), nullptr);
    EXPECT_EQ(ShowMessageBox("Failed to Open Clipboard"), IDRETRY);
    EXPECT_EQ(ShowMessageBox("Write error--possible disk full condition", MB_OKCANCEL | MB_ICONSTOP, "Save"), IDRETRY);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].text, "Failed to Open Clipboard");
    EXPECT_EQ(boxes.calls[0].type, MB_OK);
    EXPECT_TRUE(boxes.calls[0].caption.IsEmpty());
    EXPECT_EQ(boxes.calls[1].type, MB_OKCANCEL | MB_ICONSTOP);
    EXPECT_EQ(boxes.calls[1].caption, "Save");

    // Taking them away brings back the silent ones.
    EXPECT_EQ(SetMessageBoxes(nullptr), &boxes);
    EXPECT_EQ(ShowMessageBox("Corrupt TDX file", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Still two: the last request did not reach the removed object.
    EXPECT_EQ(boxes.calls.size(), 2u);
}

}  // namespace

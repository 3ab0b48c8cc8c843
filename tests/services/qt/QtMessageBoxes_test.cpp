// The shell's message boxes as the program installs them: a box asked for
// below the program is AfxMessageBox's, so the one recorder sees it.
#include <gtest/gtest.h>

#include "framework/qt/MessageBox.h"
#include "services/MessageBoxes.h"
#include "services/qt/QtShellServices.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

TEST(QtMessageBoxes, TheShellServicesShowTheBoxesOfTheLowerLayers)
{
    InstallQtShellServices();
    ASSERT_NE(GetMessageBoxes(), nullptr);
    MessageBoxRecorder boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(ShowMessageBox("Corrupt TDX file", MB_YESNO | MB_ICONEXCLAMATION, "Open"), IDNO);
    EXPECT_EQ(ShowMessageBox("Corrupt BMP file"), IDOK);  // unscripted: the default button
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, "Corrupt TDX file");
    EXPECT_EQ(boxes.Calls()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.Calls()[0].caption, "Open");
    EXPECT_EQ(boxes.Calls()[1].text, "Corrupt BMP file");
    SetMessageBoxes(nullptr);
}

}  // namespace

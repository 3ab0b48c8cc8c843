// The developer window on a screen of 1600 x 1000 pixels at twice the density
// (800 x 500 of Qt's units), where its template is larger than the screen: it
// opens within the screen, and every control can be reached and used.
#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "tests/framework/qt/ReachableControls.h"
#include "tests/workbench/WorkbenchFixture.h"

using namespace workbench_test;

namespace {

const bool kDenseScreen = UseOffscreenScreens("dense-screen.json", "2");

using D = CScriptDeveloperDlg;

class DenseScreen : public WorkbenchFixture {};

TEST_F(DenseScreen, TheMainScriptDeveloperOpensWithinItAndEveryControlIsReached)
{
    ASSERT_TRUE(kDenseScreen);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(800, 500));
    auto dlg = Open(1);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Main Script Developer");
    ASSERT_GT(dlg->MapDialogRect(QRect(0, 0, 532, 403)).height(), area.height());

    std::string unreached;
    for (const std::string& part : UnreachableParts(*dlg))
        unreached += part + "\n";
    EXPECT_EQ(unreached, "");

    // The last row of buttons works: Test runs the source and Exit closes the window.
    SetSource(*dlg, "Program\r\nSend(\"ok\")\r\nEnd\r\n");
    Click(*dlg, D::IDC_TEST);
    EXPECT_EQ(Result(*dlg), "ok");
    Click(*dlg, IDCANCEL);
    EXPECT_FALSE(dlg->IsWindowOpen());
}

}  // namespace

// The device chooser offscreen, as the installed device windows open it.
#include "device/ui/ChooseDeviceDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>

#include "device/data/DeviceName.h"
#include "framework/qt/MessageBox.h"
#include "services/OperationWindows.h"
#include "tests/device/ui/DeviceWindowsTestMain.h"
#include "tests/device/data/SampleProducts.h"
#include "tests/framework/TempDir.h"

namespace {

class ChooseDeviceDlgTest : public ::testing::Test {
protected:
    bool UseDataFile(const std::string& text)
    {
        const std::string path = m_dir.File("QZDevFil.dat");
        std::ofstream(path, std::ios::binary) << text;
        return CDeviceName::LoadDeviceDataFile(path.c_str());
    }
    // Runs action on the chooser once it is up, from the event loop of its DoModal.
    static void WhenChooserShows(std::function<void(CChooseDeviceDlg*)> action)
    {
        QTimer::singleShot(0, [action] {
            if (auto* chooser = dynamic_cast<CChooseDeviceDlg*>(QApplication::activeModalWidget())) {
                action(chooser);
                return;
            }
            WhenChooserShows(action);
        });
    }
    static QListWidget* ListOf(CChooseDeviceDlg* chooser)
    {
        return qobject_cast<QListWidget*>(chooser->GetDlgItem(IDC_DEVICE_LIST));
    }
    static QStringList Entries(QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    static int Choose() { return GetOperationWindows()->ChooseDevice(); }

    TempDir m_dir;
};

}  // namespace

TEST_F(ChooseDeviceDlgTest, ListsVisibleProductsSortedAndNeedsASelection)
{
    ASSERT_TRUE(UseDataFile(kSampleProducts));
    MessageBoxRecorder recorder;
    QStringList shown;
    WhenChooserShows([&](CChooseDeviceDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Choose a Device");
        EXPECT_EQ(dialog->GetDlgItemText(IDC_DEVICE_LIST_LABEL), "Product Name");
        QListWidget* list = ListOf(dialog);
        shown = Entries(list);
        dialog->OnOK();  // nothing selected: asks, stays open
        EXPECT_TRUE(dialog->isVisible());
        list->setCurrentRow(0);
        qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    });
    // Visible "Y" in any case; "N" and empty are left out; the list sorts by name.
    EXPECT_EQ(Choose(), 4);  // the file row of "A Radio Base"
    EXPECT_EQ(shown, QStringList({"A Radio Base", "B Unknown Class", "Exact Scanner", "Wildcard Scanner"}));
    EXPECT_EQ(recorder.Texts(), std::vector<CString>{"No Device Selected, Select One"});

    // A double click chooses; Cancel gives no row.
    WhenChooserShows([](CChooseDeviceDlg* dialog) {
        QListWidget* list = ListOf(dialog);
        list->setCurrentItem(list->findItems("Exact Scanner", Qt::MatchExactly).first());
        emit list->itemDoubleClicked(list->currentItem());
    });
    EXPECT_EQ(Choose(), 1);
    WhenChooserShows(
        [](CChooseDeviceDlg* dialog) { qobject_cast<QPushButton*>(dialog->GetDlgItem(IDCANCEL))->click(); });
    EXPECT_EQ(Choose(), -1);
}

TEST_F(ChooseDeviceDlgTest, EmptyDataFileGivesAnEmptyChooser)
{
    EXPECT_FALSE(UseDataFile("// no products\n"));
    MessageBoxRecorder recorder;
    WhenChooserShows([](CChooseDeviceDlg* dialog) {
        EXPECT_EQ(ListOf(dialog)->count(), 0);
        dialog->OnOK();
        dialog->OnCancel();
    });
    EXPECT_EQ(Choose(), -1);
    EXPECT_EQ(recorder.Texts().size(), 1u);
}

// The file prompt's real dialog: the type list as the user sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <string>
#include <vector>

#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

TEST(FileDialog, EachTypeNamesItsPatternsOnce)
{
    CFileDialog prompt(TRUE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    // Three names already carry their pattern, one of them with no space before the parenthesis,
    // and must come back unchanged. "Bitmap Files" carries none, so its "*.bmp;*.dib" is added as
    // "(*.bmp *.dib)".
    prompt.m_filters = {{"Text Files (*.txt)", "*.txt"},
                        {"Text File(*.txt)", "*.txt"},
                        {"Bitmap Files", "*.bmp;*.dib"},
                        {"All Files (*.*)", "*.*"}};
    std::vector<std::string> shown;
    // Queued before DoModal blocks, so it runs in the dialog's own event loop, once the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QString& filter : dialog->nameFilters())
            shown.push_back(filter.toStdString());
        // Closing the dialog lets DoModal return, with IDCANCEL.
        dialog->reject();
    });
    EXPECT_EQ(prompt.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<std::string>{"Text Files (*.txt)", "Text File(*.txt)", "Bitmap Files (*.bmp *.dib)",
                                               "All Files (*.*)"}));
}

}  // namespace

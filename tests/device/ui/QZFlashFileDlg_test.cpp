// The flash file dialog offscreen: the description panel's controls by id, the
// description file beside the chosen file, the keys' rules, and the filter that
// takes the extension in either case.
#include "device/ui/QZFlashFileDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "device/flashing/FlashDocFile.h"
#include "framework/qt/CDialog.h"
#include "framework/gui/QtText.h"
#include "tests/framework/TempDir.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each case, in one of this process's own that goes when
// the process ends.
fs::path Folder(const std::string& name)
{
    static const TempDir processFolder;
    const fs::path folder = processFolder.Path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

CString Field(const CQZFlashFileDlg& dlg, int id) { return dlg.Panel()->GetDlgItemText(id); }

// Shows the dialog on the file's folder and selects the file, then waits (at
// most a few seconds) until the selection has reached the panel.
void WithSelection(CQZFlashFileDlg& dlg, const fs::path& file)
{
    const int ids[] = {IDC_FLASH_DESCRIPTION, IDC_FLASH_PRODUCT, IDC_FLASH_REVISION, IDC_FLASH_DATE};
    for (int id : ids)
        dlg.Panel()->SetDlgItemText(id, "?");
    dlg.setDirectory(QString::fromStdString(file.parent_path().string()));
    dlg.show();
    dlg.selectFile(QString::fromStdString(file.filename().string()));
    for (int i = 0; i < 1000 && Field(dlg, IDC_FLASH_DATE) == CString("?"); ++i) {
        QApplication::processEvents();
        QThread::msleep(3);
    }
}

const char* kFilter = "Intel hex files (*.hex)|*.hex||";

TEST(FlashFileDlg, PanelShowsTheDescriptionFileBesideTheChosenFile)
{
    const fs::path folder = Folder("doc");
    Write(folder / "35370012.hex", ":00000001FF\n");
    Write(folder / "35370012.DOC", "General Description: Application firmware for the handheld  \n"
                                   "PRODUCT NAME:  QZ 3537 \r\n"
                                   "sw rev:   12.0   \n"
                                   " DATE: 2026-01-01\n"
                                   "DATE:   15 Dec 2026\n");
    // The process's folder is elsewhere: the file is found beside the chosen one.
    QDir::setCurrent(QDir::tempPath());
    CQZFlashFileDlg dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, nullptr);
    EXPECT_TRUE(dlg.GetFlags() & OFN_EXPLORER);
    EXPECT_TRUE(dlg.GetFlags() & OFN_ENABLETEMPLATE);
    ASSERT_NE(dlg.Panel(), nullptr);
    for (int id : {IDC_FLASH_DESCRIPTION, IDC_FLASH_PRODUCT, IDC_FLASH_REVISION, IDC_FLASH_DATE}) {
        auto* edit = qobject_cast<QLineEdit*>(dlg.Panel()->GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_TRUE(edit->isReadOnly()) << id;
    }
    WithSelection(dlg, folder / "35370012.hex");
    EXPECT_EQ(Field(dlg, IDC_FLASH_DESCRIPTION), CString("Application firmware for the handheld"));
    EXPECT_EQ(Field(dlg, IDC_FLASH_PRODUCT), CString("QZ 3537"));
    EXPECT_EQ(Field(dlg, IDC_FLASH_REVISION), CString("12.0"));
    // The first line that starts with the key; one with a blank before it does not.
    EXPECT_EQ(Field(dlg, IDC_FLASH_DATE), CString("15 Dec 2026"));
}

TEST(FlashFileDlg, NoDescriptionFileOrMissingKeys)
{
    const fs::path folder = Folder("nodoc");
    Write(folder / "A.hex", ":00000001FF\n");
    Write(folder / "B.hex", ":00000001FF\n");
    Write(folder / "B.doc", "PRODUCT NAME: Base\nSW REV: 3\n");
    CQZFlashFileDlg dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, nullptr);
    WithSelection(dlg, folder / "A.hex");
    EXPECT_EQ(Field(dlg, IDC_FLASH_DESCRIPTION), CString(CQZFlashFileDlg::kNoDocFile));
    EXPECT_EQ(Field(dlg, IDC_FLASH_PRODUCT), CString());
    EXPECT_EQ(Field(dlg, IDC_FLASH_REVISION), CString());
    EXPECT_EQ(Field(dlg, IDC_FLASH_DATE), CString());
    WithSelection(dlg, folder / "B.hex");
    EXPECT_EQ(Field(dlg, IDC_FLASH_DESCRIPTION), CString());  // the file is there, the key is not
    EXPECT_EQ(Field(dlg, IDC_FLASH_PRODUCT), CString("Base"));
    EXPECT_EQ(Field(dlg, IDC_FLASH_REVISION), CString("3"));
    EXPECT_EQ(Field(dlg, IDC_FLASH_DATE), CString());
}

TEST(FlashDocFile, LongLinesGoOnAsTheNextLine)
{
    const fs::path path = Folder("long") / "X.DOC";
    // 99 characters of the first line are one piece; "DATE: x" after them
    // begins the next piece and so counts as a line of its own.
    Write(path, std::string(99, 'a') + "DATE: late\nSW REV:7");
    CFlashDocFile doc;
    ASSERT_TRUE(doc.Open(path.string().c_str(), CFile::modeRead | CFile::typeText));
    CString value;
    doc.FindKey(value, CFlashDocFile::kDateKey);
    EXPECT_EQ(value, CString("late"));
    doc.FindKey(value, CFlashDocFile::kRevisionKey);  // a last line without its end
    EXPECT_EQ(value, CString("7"));
    doc.FindKey(value, CFlashDocFile::kProductKey);
    EXPECT_EQ(value, CString());
}

TEST(FlashFileDlg, FilterTakesBothCasesOfTheExtension)
{
    EXPECT_EQ(CQZFlashFileDlg::NameFilters(kFilter), QStringList{"Intel hex files (*.hex *.HEX)"});
    EXPECT_EQ(CQZFlashFileDlg::NameFilters("Binary (*.bin;*.mot)|*.bin;*.mot|All (*.*)|*.*||"),
              (QStringList{"Binary (*.bin *.BIN *.mot *.MOT)", "All (*.*)"}));

    const fs::path folder = Folder("cases");
    for (const char* name : {"LOWER.hex", "UPPER.HEX", "other.txt"})
        Write(folder / name, ":00000001FF\n");
    CQZFlashFileDlg dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, nullptr);
    dlg.setDirectory(QString::fromStdString(folder.string()));
    dlg.show();
    auto* list = dlg.findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (int i = 0; i < 500 && shown.size() < 2; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
        shown.clear();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            if (!list->isRowHidden(r)) shown << list->model()->index(r, 0, root).data().toString();
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"LOWER.hex", "UPPER.HEX"}));
}

TEST(FlashFileDlg, ChosenPathComesBack)
{
    const fs::path folder = Folder("choose");
    Write(folder / "F.hex", ":00000001FF\n");
    CQZFlashFileDlg dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, nullptr);
    dlg.SetTitle("Select File to be Flashed Into Unit");
    dlg.SetInitialDir(folder.string().c_str());
    QTimer::singleShot(0, &dlg, [&] {
        dlg.selectFile("F.hex");
        QMetaObject::invokeMethod(&dlg, "accept");
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString((folder / "F.hex").string().c_str()));
    EXPECT_EQ(FromQString(dlg.windowTitle()), CString("Select File to be Flashed Into Unit"));
}

}  // namespace

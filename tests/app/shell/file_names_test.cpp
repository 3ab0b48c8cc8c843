// File and folder names in German, Spanish and Russian through the program as
// a user meets them: File > Open and Save As in the real file dialog, the
// command line, the recent-file list across a restart, and auto-save into a
// pictures folder with an accent in its name. Each name that goes in is the
// name of the file that comes out, and the windows show it as it is spelt.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <sys/stat.h>

#include "app/CommandCenterDlg.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/documents/ImageDocFixture.h"
#include "tests/support/FifoWriterOnTimeOut.h"

using namespace imagedoctest;
using orv::res::ID_FILE_MRU_FILE1;
using orv::res::ID_FILE_OPEN;
using orv::res::ID_FILE_SAVE_AS;

namespace {

class FileNames : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        App().LoadProfileSettings(CCaptureApp::kRecentFiles);
        m_folder = Root() + QStringLiteral("/Bilder-Ü");
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    QString Bitmap(const QString& name) const
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        const QString path = m_folder + "/" + name;
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // The next file dialog is the real one, and the user picks path in it.
    static void PickInDialog(const QString& path)
    {
        SetFileDialogHandler({});
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(path);
            // QFileDialog's own accept, which checks the name as a click on its button does.
            static_cast<QDialog*>(dialog)->accept();
        });
    }

    static QString Title(CDocument* document)
    {
        QWidget* frame = document ? document->GetFirstView()->GetParentFrame() : nullptr;
        return frame ? frame->windowTitle() : QString();
    }

    QStringList FolderFiles() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    QString m_folder;
};

TEST_F(FileNames, OpenAndSaveAsInTheDialogWriteTheNamesChosen)
{
    const QString picture = Bitmap(QStringLiteral("Prüfbild ä.bmp"));
    PickInDialog(picture);
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_OPEN));
    ASSERT_EQ(Paths(Bitmaps()), std::vector<std::string>{picture.toStdString()});
    CDocument* document = Bitmaps()->GetFirstDocument();
    EXPECT_EQ(Title(document), QStringLiteral("Prüfbild ä.bmp"));

    // Two names that one 8-bit code page cannot hold are two files; the saves
    // spell every letter in capitals.
    for (const QString& name : {QStringLiteral("jürgen.bmp"), QStringLiteral("Документ.bmp")}) {
        SCOPED_TRACE(name.toStdString());
        PickInDialog(m_folder + "/" + name);
        ASSERT_TRUE(Command(Bitmaps()->GetFirstDocument(), ID_FILE_SAVE_AS));
    }
    EXPECT_EQ(FolderFiles(), (QStringList{"JÜRGEN.BMP", "Prüfbild ä.bmp", "ДОКУМЕНТ.BMP"}));
    EXPECT_EQ(QImage(m_folder + "/ДОКУМЕНТ.BMP").size(), QSize(6, 4));
    EXPECT_EQ(Title(Bitmaps()->GetFirstDocument()), QStringLiteral("ДОКУМЕНТ.BMP"));
    // The folder the next dialog starts in, as a reader of the settings file sees it.
    EXPECT_EQ(QSettings(Root() + "/profile.ini", QSettings::IniFormat).value("Settings/InitDir").toString(),
              m_folder + "/");
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(FileNames, SaveAsSpellsEveryLetterInCapitalsAndAsksBeforeReplacing)
{
    ASSERT_NE(App().OpenDocumentFile(FromQPath(Bitmap("erstes.bmp"))), nullptr);
    PickInDialog(m_folder + QStringLiteral("/Prüfbild ä.bmp"));
    ASSERT_TRUE(Command(Bitmaps()->GetFirstDocument(), ID_FILE_SAVE_AS));
    const QString capitals = m_folder + QStringLiteral("/PRÜFBILD Ä.BMP");
    EXPECT_EQ(FolderFiles(), (QStringList{"PRÜFBILD Ä.BMP", "erstes.bmp"}));
    ASSERT_EQ(Paths(Bitmaps()), std::vector<std::string>{capitals.toStdString()});
    EXPECT_EQ(Title(Bitmaps()->GetFirstDocument()), QStringLiteral("PRÜFBILD Ä.BMP"));
    ASSERT_GE(App().GetRecentFiles().GetSize(), 1);
    EXPECT_EQ(App().GetRecentFiles()[0], FromQPath(capitals));
    QMenu* file = m_frame->FindPopup(m_frame->ShownMenu(), "File");
    ASSERT_NE(file, nullptr);
    m_frame->UpdatePopup(file);
    QAction* first = m_frame->CommandAction(ID_FILE_MRU_FILE1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().endsWith(QStringLiteral("/Bilder-Ü/PRÜFBILD Ä.BMP"))) << first->text().toStdString();
    EXPECT_TRUE(m_boxes.Calls().empty());
    App().CloseAllDocuments();
    QApplication::processEvents();

    // Another picture saved as "prüfbild Ä.bmp" would land on that file: the
    // user is asked first, and No keeps it.
    QImage other(3, 5, QImage::Format_RGB32);
    other.fill(Qt::darkCyan);
    ASSERT_TRUE(other.save(m_folder + "/zweites.bmp", "BMP"));
    ASSERT_NE(App().OpenDocumentFile(FromQPath(m_folder + "/zweites.bmp")), nullptr);
    const CString question = FromQPath(capitals) + " already exists.\r\nDo you want to replace it?";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        m_boxes.Answer(answer);
        PickInDialog(m_folder + QStringLiteral("/prüfbild Ä.bmp"));
        ASSERT_TRUE(Command(Bitmaps()->GetFirstDocument(), ID_FILE_SAVE_AS));
        EXPECT_EQ(m_boxes.Texts().back(), question);
        EXPECT_EQ(QImage(capitals).size(), answer == IDYES ? QSize(3, 5) : QSize(6, 4));
        EXPECT_EQ(FolderFiles(), (QStringList{"PRÜFBILD Ä.BMP", "erstes.bmp", "zweites.bmp"}));
    }
    EXPECT_EQ(m_boxes.Calls().size(), 2u);
}

TEST_F(FileNames, TheCommandLineOpensAFileWithBlanksAndAccents)
{
    const QString picture = Bitmap(QStringLiteral("Prüfbild ä.bmp"));
    // The shell splits the name at its blank; the program joins it again.
    CWinApp::ParseArguments({"orv32", picture.section(' ', 0, 0), picture.section(' ', 1)}, App().m_cmdInfo,
                            App().m_lpCmdLine);
    ASSERT_TRUE(App().HasCommandLineFile());
    ASSERT_TRUE(App().OpenCommandLineFile(FALSE));
    CDocument* document = App().FindOpenDocument(FromQPath(picture));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), FromQPath(picture));
    EXPECT_EQ(Title(document), QStringLiteral("Prüfbild ä.bmp"));
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(FileNames, AFifoIsRefusedWithItsReasonAndNothingWaits)
{
    std::vector<CString> boxes;
    for (const QString& name : {QStringLiteral("Röhre.bmp"), QStringLiteral("Röhre.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QString fifo = m_folder + "/" + name;
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FifoWriterOnTimeOut writer(QFile::encodeName(fifo).toStdString());
        PickInDialog(fifo);
        m_frame->SendCommand(ID_FILE_OPEN);
        // The command line's file, as a second program hands it over, goes the same way.
        CWinApp::ParseArguments({"orv32", fifo}, App().m_cmdInfo, App().m_lpCmdLine);
        EXPECT_FALSE(App().OpenCommandLineFile(FALSE));
        EXPECT_FALSE(writer.Stop()) << "an open waited for a writer";
        const CString path = FromQPath(fifo);
        const CString text = name.endsWith(".jpg") ? "Cannot open " + path + ": Operation not supported."
                                                   : "Unable to open " + path + ".\r\nOperation not supported.";
        boxes.insert(boxes.end(), {text, text});
        EXPECT_EQ(m_boxes.Texts(), boxes);
        EXPECT_TRUE(Paths(Bitmaps()).empty());
        EXPECT_EQ(App().GetRecentFiles().GetSize(), 0);
    }
}

TEST_F(FileNames, TheRecentFileListShowsKeepsAndReopensRussianNames)
{
    const QString picture = Bitmap(QStringLiteral("Снимок экрана.bmp"));
    ASSERT_NE(App().OpenDocumentFile(FromQPath(picture)), nullptr);
    App().CloseAllDocuments();
    QApplication::processEvents();

    QMenu* file = m_frame->FindPopup(m_frame->ShownMenu(), "File");
    ASSERT_NE(file, nullptr);
    m_frame->UpdatePopup(file);
    QAction* first = m_frame->CommandAction(ID_FILE_MRU_FILE1);
    ASSERT_NE(first, nullptr);
    // The long folder is cut short; the name shows as it is spelt.
    EXPECT_EQ(first->text(), QStringLiteral("&1 /.../Снимок экрана.bmp"));
    EXPECT_EQ(QSettings(Root() + "/profile.ini", QSettings::IniFormat).value("Recent File List/File1").toString(),
              picture);

    // As the next run reads the list back; its entry opens the file.
    App().LoadProfileSettings(CCaptureApp::kRecentFiles);
    ASSERT_EQ(App().GetRecentFiles().GetSize(), 1);
    EXPECT_EQ(App().GetRecentFiles()[0], FromQPath(picture));
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{picture.toStdString()});
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(FileNames, AutoSaveGoesIntoAPicturesFolderWithAnAccent)
{
    // The desktop's pictures folder of a Spanish desk.
    const QString pictures = Root() + QStringLiteral("/Imágenes");
    QFile dirs(Root() + "/config/user-dirs.dirs");
    ASSERT_TRUE(QDir().mkpath(Root() + "/config"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(("XDG_PICTURES_DIR=\"" + pictures + "\"\n").toUtf8());
    dirs.close();

    App().m_pCommandCenter = new CCommandCenterDlg;
    const QString snaps = pictures + "/SnapImages";
    EXPECT_EQ(App().m_pCommandCenter->m_strAutoSaveFolder, FromQPath(snaps));
    auto* shown = qobject_cast<QLabel*>(App().m_pCommandCenter->GetDlgItem(CCommandCenterDlg::IDC_FOLDER));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), snaps);

    ASSERT_NE(App().OpenDocumentFile(FromQPath(Bitmap("received.bmp"))), nullptr);
    auto* document = dynamic_cast<CDibDoc*>(Bitmaps()->GetFirstDocument());
    ASSERT_NE(document, nullptr);
    App().AutoSaveImage(document, "BMP");
    EXPECT_EQ(QDir(snaps).entryList(QDir::Files), QStringList{"Image_0001.BMP"});
    EXPECT_EQ(QImage(snaps + "/Image_0001.BMP").size(), QSize(6, 4));
    // Nothing went to a folder of another spelling.
    EXPECT_EQ(QDir(Root()).entryList({"Im*"}, QDir::Dirs), QStringList{"Imágenes"});
    EXPECT_TRUE(m_boxes.Calls().empty());
}

}  // namespace

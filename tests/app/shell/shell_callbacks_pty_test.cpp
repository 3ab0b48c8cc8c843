// What the simulated device sends inside tagged commands, through the
// dispatcher to the application's callbacks: images shipped in every encoding
// (with the Command Center's auto-save), decode results with and without the
// acknowledgement, and flash images written to ".FMG" files.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/AutoSaveName.h"
#include "app/CommandCenterDlg.h"
#include "devcomm/HImage.h"
#include "devcomm/WireConstants.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "imageview/ImgView.h"
#include "imaging/Tdx.h"
#include "tests/app/shell/ShellImagesOnPty.h"
#include "tests/devcomm/ImageTestSupport.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/JpegViewers.h"
#include "tests/imgpane/ImgPaneTestSupport.h"
#include "tools/devsim/ShellPushes.h"
#include "tools/devsim/SimImageReceive.h"

namespace {

using imagetest::Bytes;

std::string Text(const HSTRING* s) { return std::string(reinterpret_cast<const char*>(s->Buffer), s->Length); }

class ShellCallbacks : public ShellImagesOnPty {
protected:
    void Ship(const devsim::Picture& picture, int f) { m_sim->SendBytes(devsim::TaggedShip(picture, f)); }

    // The Command Center with auto-save into folder (on or off).
    void OpenCommandCenter(const QString& folder, bool autoSave)
    {
        m_app->OpenCommandCenter(nullptr);
        m_app->m_pCommandCenter->show();
        m_app->m_pCommandCenter->m_strAutoSaveFolder = FromQString(folder);
        auto* box = qobject_cast<QCheckBox*>(m_app->m_pCommandCenter->GetDlgItem(CCommandCenterDlg::IDC_AUTO_SAVE));
        ASSERT_NE(box, nullptr);
        box->setChecked(autoSave);
    }
    QString Folder() const { return m_root.path() + "/snaps"; }
    std::string InFolder(const char* name) const { return (Folder() + "/" + name).toStdString(); }
};

// Each encoding opens a bitmap window named and kept in its own format; a
// coded (F 0) image is kept as a TDX file.
TEST_F(ShellCallbacks, ShippedImagesInEveryEncodingOpenBitmapWindows)
{
    Start();
    MessageBoxRecorder boxes;
    m_app->m_bNewWindow = TRUE;
    const devsim::Picture picture = Pattern(37, 21);
    for (int f = 0; f <= 9; ++f) {
        SCOPED_TRACE(f);
        Ship(picture, f);
        ASSERT_TRUE(Until([&] { return Bitmaps() == size_t(f) + 1; }));
        CDibDoc* document = Bitmap(size_t(f));
        EXPECT_EQ(std::string(document->GetTitle().Right(4)), std::string(DeviceFormatExtension(f)));
        ASSERT_TRUE(document->m_bHasRawData);
        EXPECT_EQ(Text(document->m_pRawFormatName.get()), std::string(DeviceFormatName(f)));
        const bool binary = f == 1 || f == 2 || f == 4 || f == 7;
        const std::vector<uint8_t> shown = GrayPixels(document->GetDib());
        if (f == 6) {
            ASSERT_EQ(shown.size(), picture.pixels.size());
            double difference = 0;
            for (size_t i = 0; i < shown.size(); ++i)
                difference += std::abs(int(shown[i]) - int(picture.pixels[i]));
            EXPECT_LT(difference / double(shown.size()), 6.0);
        } else {
            EXPECT_EQ(shown, binary ? BlackWhite(picture) : picture.pixels);
        }
        const std::string kept = Text(document->m_pRawFileData.get());
        if (f == 0) {
            // A TDX file of the decoded pixels.
            ASSERT_EQ(kept.substr(0, 8), "00370021");
            CTdx tdx(reinterpret_cast<const BYTE*>(kept.data()), UINT(kept.size()), 0, 0, FALSE);
            EXPECT_EQ(GrayPixels(&tdx), picture.pixels);
        } else {
            EXPECT_EQ(kept, devsim::EncodePicture(picture, f));
        }
        // The message holds the image-ship items and the payload as received.
        const std::string message = Text(document->m_pRawMessage.get());
        const std::string payload = devsim::EncodePicture(picture, f);
        EXPECT_NE(message.find(std::to_string(f) + "F"), std::string::npos);
        ASSERT_GE(message.size(), payload.size());
        EXPECT_EQ(message.substr(message.size() - payload.size()), payload);
        EXPECT_EQ(document->m_nOriginX, 0);
        EXPECT_EQ(document->m_nStep, 1);
    }
    EXPECT_TRUE(boxes.Calls().empty());
    // Only the frame's start is echoed.
    EXPECT_EQ(ScanText().find("IMGSHP"), std::string::npos);
}

// The window's origin is the shipped window's corner plus its margin; the
// step its sub-sampling. New Window 0 puts the next image into the first window.
TEST_F(ShellCallbacks, ShippedWindowGivesOriginAndStepAndReusesTheWindow)
{
    Start();
    MessageBoxRecorder boxes;
    const devsim::Picture picture = Pattern(6, 2);
    // 24 x 12 less a margin of 3 on each side, every third pixel: 6 x 2.
    std::string body = "100L123R211B200T3M8D3S5F\x1d";
    body += std::string(picture.pixels.begin(), picture.pixels.end());
    ASSERT_TRUE(m_transfer->Send("IMGSHP", 2, body).ok);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
    EXPECT_EQ(GrayPixels(Bitmap(0)->GetDib()), picture.pixels);
    EXPECT_EQ(Bitmap(0)->m_nOriginX, 103);
    EXPECT_EQ(Bitmap(0)->m_nOriginY, 203);
    EXPECT_EQ(Bitmap(0)->m_nStep, 3);
    const CString first = Bitmap(0)->GetTitle();

    Ship(Pattern(8, 8), 5);
    ASSERT_TRUE(Until([&] { return Bitmap(0)->GetDib()->GetSize().cx == 8; }));
    EXPECT_EQ(Bitmaps(), 1u);
    EXPECT_NE(Bitmap(0)->GetTitle(), first);
    EXPECT_TRUE(boxes.Calls().empty());
}

// Data that does not decode is "Corrupt image" and no window; an item out of
// its range is warned about only when the user asked for the warnings.
TEST_F(ShellCallbacks, CorruptImagesAndOutOfRangeItems)
{
    Start();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(m_transfer->Send("IMGSHP", 2, "0L9R0T4B8D1S6F\x1dnot a jpeg").ok);
    ASSERT_TRUE(Until([&] { return !boxes.Calls().empty(); }));
    EXPECT_EQ(boxes.Calls()[0].text, "Corrupt image");
    EXPECT_EQ(boxes.Calls()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(Bitmaps(), 0u);

    // S 11 lies outside 1..10: the dispatcher's own reading keeps the
    // default, so only an image handed over directly still carries it.
    const devsim::Picture picture = Pattern(4, 2);
    auto outOfRange = [&] {
        HIMAGE image(picture.pixels.data(), picture.width, picture.height);
        image.S = 11;
        int status = wire::status::Success;
        char text[64] = {};
        m_app->ImageReceived(&status, text, &image);
    };
    outOfRange();
    ASSERT_EQ(Bitmaps(), 1u);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(GrayPixels(Bitmap(0)->GetDib()), picture.pixels);

    m_app->WriteProfileInt("Settings", "DisplayImageWarningMessages", 1);
    outOfRange();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, "IMGSHP parameter S was invalid; otherwise, image is OK");
    EXPECT_EQ(boxes.Calls()[1].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(Bitmaps(), 1u);
}

TEST_F(ShellCallbacks, DecodeResultsReachTheScanWindowAndAreAcknowledgedWhenAsked)
{
    Start();
    struct Case {
        devsim::DecodeResult result;
        std::string shown;
    };
    const Case cases[] = {
        {{"]Q1", "Q", "0123456789", false, false}, "0123456789"},
        {{"]E0", "E", "AB", true, true}, "AB"},
        {{"]C0", "C", std::string("a\0b", 3), true, false}, std::string("a\0b", 3)},
    };
    std::string expected = ScanText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.aimId);
        std::optional<uint8_t> answer;
        std::thread device([&] {
            answer = m_commands->Start("DECRES", devsim::DecodeResultItems(c.result),
                                       devsim::DecodeResultPayload(c.result), 2, false, std::chrono::seconds(5));
        });
        // The frame's two start bytes are echoed once the dispatcher is done.
        expected += "\r\nDecoded data result:\r\nAIM ID: " + c.result.aimId + "\r\nVLT ID: " + c.result.codeId +
                    "\r\nData:   " + c.shown + "\r\n[SYN][0xfe]";
        EXPECT_TRUE(Until([&] { return ScanText().size() >= expected.size(); }));
        device.join();
        EXPECT_EQ(ScanText(), expected);
        const auto ack =
            m_commands->WaitForHost(wire::command::DECACK, std::chrono::milliseconds(c.result.hostAck ? 5000 : 800));
        // A lost acknowledgement shows as a frame the device could not read.
        auto garbled = [&] {
            std::string lines;
            for (const std::string& line : m_sim->Log().Lines())
                if (line.find("host garbled") != std::string::npos) lines += line + "\n";
            return lines;
        };
        ASSERT_EQ(ack.has_value(), c.result.hostAck) << garbled();
        if (ack) {
            const devsim::TagItems items = devsim::ReadTagItems(ack->body);
            EXPECT_EQ(items.Number("INDREQ"), 1);
            EXPECT_EQ(items.Number("SEQNUM").value_or(0), 0);
            EXPECT_EQ(items.Number("RSPREQ").value_or(0), 0);
        }
    }
}

// The flash image the device hands over after a retrieve request: the whole
// framed command in the file the user names, its folder remembered.
TEST_F(ShellCallbacks, FlashImageIsSavedAsOneFramedTaggedCommand)
{
    Start();
    const std::string image = "flash image bytes \x01\x02\x16\xfe end";
    const std::string path = InFolder("dump.FMG");
    QDir().mkpath(Folder());
    std::vector<std::string> asked;
    auto previous = SetFileDialogHandler([&](CFileDialog& dialog) {
        asked.push_back(std::string(dialog.m_defaultExt) + "|" + std::string(dialog.m_initialDir));
        EXPECT_FALSE(dialog.m_bOpenFileDialog);
        EXPECT_EQ(dialog.m_filters.size(), 2u);
        if (dialog.m_filters.size() == 2) {
            EXPECT_EQ(std::string(dialog.m_filters[0].description) + "|" + std::string(dialog.m_filters[0].pattern),
                      "FMG Files (*.FMG)|*.FMG");
            EXPECT_EQ(std::string(dialog.m_filters[1].pattern), "*.*");
        }
        dialog.m_fileName = FromQString(QString::fromStdString(path));
        return IDOK;
    });
    std::thread device([&] {
        using devsim::TextItem;
        m_commands->Start("FLSMOD", TextItem(std::string(wire::agreed::FlashImageMode), "PASSWORD"));
        m_commands->Start("FLSMOD", TextItem(std::string(wire::agreed::FlashImageStoreMode), "PASSWORD"));
        m_commands->Start("FLSSTO", TextItem("FlashImage", "FILE") + devsim::NumberItem(long(image.size()), "SIZE"),
                          image, 2);
    });
    EXPECT_TRUE(Until([&] { return QFileInfo::exists(QString::fromStdString(path)); }));
    device.join();
    SetFileDialogHandler(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "FMG|");
    EXPECT_EQ(std::string(m_app->GetProfileString("Settings", "InitFlashImageDir", "")), Folder().toStdString() + "/");

    // SYN 0xFE, the count of what follows the CR, CR, the name and the items, GS, the image.
    const Bytes file = imagetest::ReadFile(path);
    const std::string bytes(file.begin(), file.end());
    ASSERT_GE(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(0, 2), "\x16\xfe");
    const uint32_t count =
        uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8 | uint8_t(bytes[4]) << 16 | uint32_t(uint8_t(bytes[5])) << 24;
    EXPECT_EQ(count, bytes.size() - 7);
    EXPECT_EQ(bytes[6], '\r');
    EXPECT_EQ(bytes.substr(7, 6), "FLSSTO");
    const devsim::TagItems items = devsim::ReadTagItems(bytes.substr(13));
    ASSERT_TRUE(items.ok);
    EXPECT_EQ(items.Text("FILE"), "FlashImage");
    EXPECT_EQ(items.payload, image);
}

TEST_F(ShellCallbacks, AutoSaveNumbersOnFromTheHighestNameInTheFolder)
{
    Start();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (const char* name : {"Image_0001.BMP", "Image_0007.TIF", "Image_12.BMP", "Image_0030.a.b", "notes.txt"})
        imagetest::WriteFile(InFolder(name), {'x'});
    EXPECT_EQ(HighestAutoSaveNumber(FromQString(Folder())), 7);

    // The Command Center closed: shown, not saved.
    const devsim::Picture picture = Pattern(37, 21);
    Ship(picture, 2);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
    Settle(100);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(InFolder("Image_0008.TIF"))));

    OpenCommandCenter(Folder(), true);
    m_app->m_bNewWindow = TRUE;
    Ship(picture, 2);
    ASSERT_TRUE(Until([&] { return QFileInfo::exists(QString::fromStdString(InFolder("Image_0008.TIF"))); }));
    ASSERT_TRUE(Until([&] { return Bitmaps() == 2; }));
    EXPECT_EQ(std::string(Bitmap(1)->GetTitle()), "Image_0008.TIF");
    const std::string tiff = InFolder("Image_0008.TIF");
    EXPECT_EQ(imagetest::ReadFile(tiff), [&] {
        const std::string f = devsim::EncodePicture(picture, 2);
        return Bytes(f.begin(), f.end());
    }());
    if (imagetest::HaveTool("tiffinfo")) {
        const imagetest::CommandResult r = imagetest::RunCommand("tiffinfo '" + tiff + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("CCITT Group 4"), std::string::npos) << r.output;
    }

    Ship(picture, 6);
    const std::string jpeg = InFolder("Image_0009.JPG");
    ASSERT_TRUE(Until([&] { return QFileInfo::exists(QString::fromStdString(jpeg)) && Bitmaps() == 3; }));
    if (imagetest::HaveTool("convert")) {
        int width = 0, height = 0;
        Bytes pixels;
        ASSERT_TRUE(imagetest::MagickPixels(jpeg, &width, &height, &pixels));
        EXPECT_EQ(width, 37);
        EXPECT_EQ(height, 21);
    }
    // The check box off: not saved.
    auto* box = qobject_cast<QCheckBox*>(m_app->m_pCommandCenter->GetDlgItem(CCommandCenterDlg::IDC_AUTO_SAVE));
    box->setChecked(false);
    Ship(picture, 5);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 4; }));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(InFolder("Image_0010.BIN"))));
    EXPECT_TRUE(boxes.Calls().empty());

    // Once 9999 is taken nothing is overwritten: the user is told.
    box->setChecked(true);
    imagetest::WriteFile(InFolder("Image_9999.BIN"), {'k', 'e', 'e', 'p'});
    Ship(picture, 5);
    ASSERT_TRUE(Until([&] { return !boxes.Calls().empty(); }));
    EXPECT_NE(std::string(boxes.Calls()[0].text).find("Image_9999"), std::string::npos);
    EXPECT_EQ(imagetest::ReadFile(InFolder("Image_9999.BIN")), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 8);
}

// An auto-saved JPEG goes into the recent-file list under its capital
// extension; picked there once its window has closed, it opens in the JPEG viewer.
TEST_F(ShellCallbacks, AnAutoSavedJpegOpensFromTheRecentFileListInTheViewer)
{
    Start();
    App().LoadProfileSettings(CCaptureApp::kRecentFiles);
    ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
    MessageBoxRecorder boxes;
    OpenCommandCenter(Folder(), true);
    Ship(Pattern(37, 21), 6);
    const std::string jpeg = InFolder("Image_0001.JPG");
    ASSERT_TRUE(Until([&] { return QFileInfo::exists(QString::fromStdString(jpeg)) && Bitmaps() == 1; }));
    ASSERT_FALSE(App().GetRecentFiles().IsEmpty());
    EXPECT_EQ(std::string(App().GetRecentFiles()[0]), jpeg);

    App().CloseAllDocuments();
    QApplication::processEvents();
    EXPECT_TRUE(App().OpenRecentFile(0));
    const std::vector<CJpegViewerDlg*> viewers = JpegViewers();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0]->windowTitle().toStdString(), jpeg);
    EXPECT_EQ(Bitmaps(), 0u);
    EXPECT_EQ(std::string(App().GetRecentFiles()[0]), jpeg);
    EXPECT_TRUE(boxes.Calls().empty());
    delete viewers[0];
}

// On a new machine the pictures folder and its "SnapImages" are not there yet:
// the first picture makes them. A folder that cannot be made is reported once,
// not once per picture.
TEST_F(ShellCallbacks, AutoSaveMakesAMissingFolderAndReportsAnUnusableOneOnce)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", (m_root.path() + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_root.path() + "/home/.config").toLocal8Bit());
    struct Restore {
        QByteArray home, config;
        ~Restore()
        {
            qputenv("HOME", home);
            if (config.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{home, config};

    Start();
    MessageBoxRecorder boxes;
    m_app->m_bNewWindow = TRUE;
    m_app->OpenCommandCenter(nullptr);
    m_app->m_pCommandCenter->show();
    const QString snaps = m_root.path() + "/home/Pictures/SnapImages";
    ASSERT_EQ(ToQString(m_app->m_pCommandCenter->m_strAutoSaveFolder), snaps);
    ASSERT_FALSE(QFileInfo::exists(m_root.path() + "/home"));
    auto* box = qobject_cast<QCheckBox*>(m_app->m_pCommandCenter->GetDlgItem(CCommandCenterDlg::IDC_AUTO_SAVE));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);

    const devsim::Picture picture = Pattern(16, 12);
    Ship(picture, 8);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 1 && QFileInfo::exists(snaps + "/Image_0001.BMP"); }));
    Ship(picture, 8);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 2 && QFileInfo::exists(snaps + "/Image_0002.BMP"); }));
    EXPECT_TRUE(boxes.Calls().empty());

    // Under a plain file no folder can be made.
    imagetest::WriteFile((m_root.path() + "/plain").toStdString(), {'x'});
    const QString unusable = m_root.path() + "/plain/SnapImages";
    m_app->m_pCommandCenter->m_strAutoSaveFolder = FromQString(unusable);
    for (size_t n = 3; n <= 5; ++n) {
        Ship(picture, 8);
        ASSERT_TRUE(Until([&] { return Bitmaps() == n; }));
    }
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(std::string(boxes.Calls()[0].text),
              "Unable to save the image in the auto-save folder " + unusable.toStdString());

    // A usable folder again saves at once.
    m_app->m_pCommandCenter->m_strAutoSaveFolder = FromQString(snaps);
    Ship(picture, 8);
    ASSERT_TRUE(Until([&] { return QFileInfo::exists(snaps + "/Image_0003.BMP"); }));
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

// A small picture from the device opens zoomed up to take up to a quarter of
// the MDI area; a large one opens at zoom 1, and a window that takes the next
// picture keeps the zoom its user chose.
TEST_F(ShellCallbacks, ASmallReceivedPictureOpensZoomedUpAndAReusedWindowKeepsItsZoom)
{
    Start();
    MessageBoxRecorder boxes;
    m_frame->resize(1000, 760);
    m_frame->show();
    QApplication::processEvents();
    const QSize room = m_frame->MDIClient()->viewport()->size() / 2;
    m_app->m_bNewWindow = TRUE;
    Ship(Pattern(16, 12), 8);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
    auto* view = dynamic_cast<CImgView*>(Bitmap(0)->GetFirstView());
    ASSERT_NE(view, nullptr);
    const int step = view->m_nZoomStep;
    EXPECT_GT(step, 1);
    EXPECT_LE(16 * step, room.width());
    EXPECT_LE(12 * step, room.height());
    EXPECT_TRUE(step == 32 || 32 * step > room.width() || 24 * step > room.height()) << step;
    // The whole zoomed picture shows.
    EXPECT_GE(view->GetClientSize().cx, 16 * step);
    EXPECT_GE(view->GetClientSize().cy, 12 * step);

    Ship(Pattern(300, 200), 8);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 2; }));
    EXPECT_EQ(dynamic_cast<CImgView*>(Bitmap(1)->GetFirstView())->m_nZoomStep, 1);

    m_app->m_bNewWindow = FALSE;
    view->SetZoom(2);
    Ship(Pattern(8, 6), 8);
    ASSERT_TRUE(Until([&] { return Bitmap(0)->GetDib()->GetSize().cx == 8; }));
    EXPECT_EQ(Bitmaps(), 2u);
    EXPECT_EQ(view->m_nZoomStep, 2);
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace

// Pictures the simulated imager pushes on its own, outside the tagged
// commands: raw pushes of each type into TDX and bitmap windows with their
// sensor origin and step, and JPEG pushes written to temp.jpg and shown.
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/qt/MessageBox.h"
#include "imageview/TdxDoc.h"
#include "imaging/Tdx.h"
#include "services/MessagePump.h"
#include "services/ShellWindows.h"
#include "device/ui/DeviceWindows.h"
#include "services/qt/QtShellServices.h"
#include "resources/StringResources.h"
#include "tests/app/shell/OpenShellWindows.h"
#include "tests/app/shell/ShellImagesOnPty.h"
#include "tests/devcomm/ImageTestSupport.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/ShellPushes.h"

namespace {

using imagetest::Bytes;

class ShellPushes : public ShellImagesOnPty {
protected:
    std::string TempJpeg() const { return (DataDir() + "/temp.jpg").toStdString(); }
};

TEST_F(ShellPushes, RawTdxPushOpensATdxWindowWithItsOriginAndStep)
{
    Start();
    const devsim::Picture picture = devsim::LoadNamedPicture("card-64x48.pgm");
    const std::string push = devsim::ShellRawPush(8, picture, 16, 8, 2);
    m_sim->SendBytes(push);
    ASSERT_TRUE(Until([&] { return Tdxs() == 1; }));

    auto* document = dynamic_cast<CTdxDoc*>(Documents(m_app->m_pTdxTemplate)[0]);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->m_pTdx, nullptr);
    EXPECT_EQ(GrayPixels(document->GetDib()), picture.pixels);
    EXPECT_EQ(document->m_nOriginX, 16);
    EXPECT_EQ(document->m_nOriginY, 8);
    EXPECT_EQ(document->m_nStep, 2);
    EXPECT_TRUE(document->GetTitle().Right(4) == ".TDX") << document->GetTitle();
    EXPECT_EQ(Bitmaps(), 0u);
    // Only the start is echoed; the header and the picture are the receiver's.
    EXPECT_TRUE(Until([&] { return ScanText() == "]!!)8bT("; })) << ScanText();
    m_sim->SendScan("after");
    EXPECT_TRUE(Until([&] { return ScanText().rfind("]!!)8bT(after", 0) == 0; })) << ScanText();
}

// Types 0 and 1 open bitmap windows; "New Window" 0 puts the next push into
// the first window under a new name, 1 opens a window for each.
TEST_F(ShellPushes, BinaryPushesGoIntoBitmapWindowsAsNewWindowSays)
{
    Start();
    const devsim::Picture picture = Pattern(40, 24);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        m_app->CloseAllDocuments();
        m_app->m_bNewWindow = FALSE;
        m_sim->SendBytes(devsim::ShellRawPush(type, picture, 3, 5, 1));
        ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
        CDibDoc* first = Bitmap(0);
        EXPECT_EQ(GrayPixels(first->GetDib()), BlackWhite(picture));
        EXPECT_EQ(first->m_nOriginX, 3);
        EXPECT_EQ(first->m_nOriginY, 5);
        const CString firstTitle = first->GetTitle();
        EXPECT_EQ(firstTitle.Right(4), ".BMP");

        devsim::Picture inverse = picture;
        for (uint8_t& v : inverse.pixels)
            v = uint8_t(255 - v);
        inverse.pixels[0] = inverse.pixels[1] = 0;
        m_sim->SendBytes(devsim::ShellRawPush(type, inverse));
        ASSERT_TRUE(Until([&] { return GrayPixels(first->GetDib()) == BlackWhite(inverse); }));
        EXPECT_EQ(Bitmaps(), 1u);
        EXPECT_NE(first->GetTitle(), firstTitle);
        EXPECT_EQ(first->m_nOriginX, 0);

        m_app->m_bNewWindow = TRUE;
        m_sim->SendBytes(devsim::ShellRawPush(type, picture));
        ASSERT_TRUE(Until([&] { return Bitmaps() == 2; }));
        EXPECT_EQ(GrayPixels(Bitmap(1)->GetDib()), BlackWhite(picture));
        EXPECT_EQ(GrayPixels(first->GetDib()), BlackWhite(inverse));
    }
}

// Fields read as atoi reads them: blanks before digits are skipped, a sign
// counts, no digits read 0.
TEST_F(ShellPushes, HeaderFieldsAreReadAsAtoiReadsThem)
{
    Start();
    const devsim::Picture picture = Pattern(16, 8);
    struct Case {
        const char *left, *top, *step;
        int originX, originY, stepValue;
    };
    const Case cases[] = {
        {"  12", "ab34", "    ", 12, 0, 0},
        {" -12", "-3x4", "+002", -12, -3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        m_app->CloseAllDocuments();
        std::string push = devsim::ShellRawPush(0, picture, 0, 0, 1);
        const size_t fields = push.find('(') + 1;
        push.replace(fields + 8, 4, c.left);
        push.replace(fields + 12, 4, c.top);
        push.replace(fields + 24, 4, c.step);
        m_sim->SendBytes(push);
        ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
        EXPECT_EQ(Bitmap(0)->m_nOriginX, c.originX);
        EXPECT_EQ(Bitmap(0)->m_nOriginY, c.originY);
        EXPECT_EQ(Bitmap(0)->m_nStep, c.stepValue);
    }
}

// A push that stops short shows no half picture and says so; a header of a
// size no imager has allocates nothing. The next push comes through whole.
TEST_F(ShellPushes, APushCutShortOrTooLargeShowsNothingAndSaysSo)
{
    Start();
    const devsim::Picture picture = devsim::LoadNamedPicture("card-64x48.pgm");
    for (int type : {0, 8}) {
        SCOPED_TRACE(type);
        m_frame->SetMessageText("");
        const std::string whole = devsim::ShellRawPush(type, picture);
        m_sim->SendBytes(whole.substr(0, whole.size() - whole.size() / 3));
        ASSERT_TRUE(Until([&] { return !StatusText().empty(); })) << ScanText();
        EXPECT_EQ(StatusText(), "The pushed image did not arrive whole; nothing is shown.");
        EXPECT_EQ(Bitmaps() + Tdxs(), 0u);
    }
    m_frame->SetMessageText("");
    m_sim->SendBytes("]!!)8bT(99999999000000000000000000000001");
    ASSERT_TRUE(Until([&] { return !StatusText().empty(); }));
    EXPECT_EQ(Bitmaps() + Tdxs(), 0u);

    m_sim->SendBytes(devsim::ShellRawPush(8, picture));
    ASSERT_TRUE(Until([&] { return Tdxs() == 1; }));
    EXPECT_EQ(GrayPixels(dynamic_cast<CDibDoc*>(Documents(m_app->m_pTdxTemplate)[0])->GetDib()), picture.pixels);
}

TEST_F(ShellPushes, JpegPushIsWrittenToTempJpgAndShown)
{
    Start();
    MessageBoxRecorder boxes;
    const devsim::Picture picture = devsim::LoadNamedPicture("card-64x48.pgm");
    const std::string push = devsim::ShellJpegPush(picture);
    m_sim->SendBytes(push);
    ASSERT_TRUE(Until([&] { return Bitmaps() == 1; }));
    EXPECT_TRUE(boxes.Calls().empty());

    // The file holds every byte the device sent, from FF D8 FF E0 to the trailer's chunk.
    const Bytes file = imagetest::ReadFile(TempJpeg());
    EXPECT_EQ(std::string(file.begin(), file.end()), push);
    if (imagetest::HaveTool("convert")) {
        int width = 0, height = 0;
        Bytes pixels;
        ASSERT_TRUE(imagetest::MagickPixels(TempJpeg(), &width, &height, &pixels));
        EXPECT_EQ(width, picture.width);
        EXPECT_EQ(height, picture.height);
    }

    CDibDoc* document = Bitmap(0);
    EXPECT_EQ(document->GetTitle().Right(4), ".JPG");
    ASSERT_TRUE(document->m_bHasRawData);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(document->m_pRawFileData->Buffer), document->m_pRawFileData->Length),
        push);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(document->m_pRawFormatName->Buffer),
                          document->m_pRawFormatName->Length),
              "JPEG File Interchange Format");
    // The picture is the JPEG's, within the coding's loss.
    const std::vector<uint8_t> shown = GrayPixels(document->GetDib());
    ASSERT_EQ(shown.size(), picture.pixels.size());
    double difference = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        difference += std::abs(int(shown[i]) - int(picture.pixels[i]));
    EXPECT_LT(difference / double(shown.size()), 4.0);
    EXPECT_EQ(document->m_nOriginX, 0);
    EXPECT_EQ(document->m_nStep, 1);
}

// A JPEG that stops halfway, without its trailer, ends 600 ms after its last
// byte; it is no picture, and temp.jpg keeps what came. The upload's progress
// window is gone by the time the box says so.
TEST_F(ShellPushes, JpegPushCutShortIsACorruptImage)
{
    Start();
    // The program's windows and message pump, as it installs them at start-up.
    InstallQtShellServices();
    InstallDeviceWindows();
    MessageBoxRecorder boxes;
    std::vector<size_t> openAtBox;
    MessageBoxHandler recorder;
    recorder = SetMessageBoxHandler([&](const MessageBoxCall& call) {
        openAtBox.push_back(OpenShellWindows().size());
        return recorder(call);
    });
    const devsim::Picture picture = devsim::LoadNamedPicture("page-100x40.pgm");
    const std::string cut = devsim::ShellJpegPush(picture, false);
    bool uploadShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { uploadShown = uploadShown || !OpenShellWindows().empty(); });
    watch.start(2);
    m_sim->SendBytes(cut);
    ASSERT_TRUE(Until([&] { return !boxes.Calls().empty(); }));
    watch.stop();
    SetMessageBoxHandler(recorder);
    SetShellWindows(nullptr);
    SetMessagePump({});
    EXPECT_TRUE(uploadShown);
    EXPECT_EQ(openAtBox, std::vector<size_t>{0});
    EXPECT_TRUE(OpenShellWindows().empty());
    EXPECT_EQ(boxes.Calls()[0].text, "Corrupt JPEG image");
    EXPECT_EQ(boxes.Calls()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(StatusText(), "The pushed JPEG image did not arrive whole; nothing is shown.");
    EXPECT_EQ(Bitmaps(), 0u);
    const Bytes file = imagetest::ReadFile(TempJpeg());
    EXPECT_EQ(std::string(file.begin(), file.end()), cut);

    // The next picture that comes whole takes the failure's word away.
    m_sim->SendBytes(devsim::ShellJpegPush(picture));
    EXPECT_TRUE(Until([&] { return Bitmaps() == 1; }));
    EXPECT_EQ(StatusText(), orv::res::LoadResourceString(orv::res::AFX_IDS_IDLEMESSAGE));
}

}  // namespace

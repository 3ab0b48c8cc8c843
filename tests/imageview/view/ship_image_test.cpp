// Device > Ship Image to Serial Port against the device simulator on a
// pseudo-terminal: the region and step of the "ImageDump" settings (the whole
// image at step 1 into buffer 0 without any), the gray samples the device
// decodes, a device that refuses the picture, and settings that name no part
// of the image, which send nothing; and the orv-devsim program as a user
// starts it, which takes the picture into its frame buffer.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>

#include <filesystem>

#include "device/kinds/ImageDevice.h"
#include "device/port/SerComm.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "services/qt/QtShellServices.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/view/ViewFixture.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimImageReceive.h"

using namespace imageviewtest;

namespace {

// Connects the application's device to a simulator through a real port, so a test runs the menu
// command at one end and examines the decoded frame buffer images at the other.
class ShipImage : public ViewFixture {
protected:
    // The receiver is attached before the simulator starts, and the port opens the simulator's
    // host path only after that. The application gets the device last, once its port is open.
    void SetUp() override
    {
        ViewFixture::SetUp();
        InstallQtShellWindows();
        m_sim = test_support::SimulatorOnLink(devsim::Profile::LoadNamed("matrix-115200"), "shipimage");
        m_receiver = std::make_unique<devsim::SimImageReceive>(*m_sim);
        m_sim->Start();
        ASSERT_EQ(m_port.Open(CString((m_sim->HostPath() + ":115200,N,8,1").c_str())), 0);
        m_device.SetSerComm(&m_port);
        App().m_pDevice = &m_device;
    }
    void TearDown() override
    {
        // The device is a member of this fixture while the application object is used by other
        // tests too, so its pointer must be cleared before the fixture goes.
        App().m_pDevice = nullptr;
        m_sim->Stop();
        ViewFixture::TearDown();
    }
    // The pictures the device has taken, once there are count of them.
    std::vector<devsim::FrameBufferImage> Received(size_t count)
    {
        // The simulator works on its own time, so this polls for up to about five seconds. On a
        // timeout it returns what there is, which is why callers assert the count before indexing.
        for (int i = 0; i < 500 && m_receiver->Images().size() < count; ++i)
            usleep(10000);
        return m_receiver->Images();
    }
    // The samples expected for a region: every step-th pixel of every step-th row, starting at its
    // left and top edges and excluding right and bottom.
    static Bytes Samples(const Bytes& gray, int width, CRect region, int step)
    {
        Bytes out;
        for (int y = region.top; y < region.bottom; y += step)
            for (int x = region.left; x < region.right; x += step)
                out.push_back(gray[size_t(y) * width + x]);
        return out;
    }
    // Settings stay in force for later commands of the same test; a call changes only the key it
    // names.
    void Dump(const char* key, int value) { App().WriteProfileInt("ImageDump", key, value); }

    // Members are destroyed in reverse order: the device before the port it uses, and the receiver
    // before the simulator it was built on.
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<devsim::SimImageReceive> m_receiver;
    CSerComm m_port;
    CImageDevice m_device;
};

// Values from 0 to 250 that change from pixel to pixel and from row to row, so a shifted or
// wrongly strided picture does not compare equal.
Bytes Speckle(int width, int height)
{
    Bytes gray(size_t(width) * height);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = BYTE((i * 37 + i / width * 11) % 251);
    return gray;
}

TEST_F(ShipImage, TheWholeImageWithoutSettingsThenTheRegionAndStepTheyName)
{
    const int width = 48, height = 30;
    const Bytes gray = Speckle(width, height);
    CDibDoc* document = Picture(gray, width, height);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    auto images = Received(1);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].valid);
    EXPECT_EQ(images[0].buffer, 0);
    EXPECT_EQ(CRect(images[0].left, images[0].top, images[0].right, images[0].bottom), CRect(0, 0, width, height));
    EXPECT_EQ(images[0].step, 1);
    EXPECT_EQ(images[0].pixels, gray);

    // A region that reaches past the image is cut to it.
    Dump("left", 5), Dump("top", 4), Dump("right", 90), Dump("bottom", 21), Dump("Step", 2), Dump("Buffer", 1);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    images = Received(2);
    ASSERT_EQ(images.size(), 2u);
    const devsim::FrameBufferImage& part = images[1];
    EXPECT_TRUE(part.valid);
    EXPECT_EQ(part.buffer, 1);
    // The right edge of 90 is cut to the image width of 48, while the other three edges stay as
    // set.
    EXPECT_EQ(CRect(part.left, part.top, part.right, part.bottom), CRect(5, 4, width, 21));
    EXPECT_EQ(part.step, 2);
    // Partial steps count: 48 - 5 = 43 columns at step 2 give 22 samples, and 21 - 4 = 17 rows
    // give 9.
    EXPECT_EQ(part.width, 22);
    EXPECT_EQ(part.height, 9);
    EXPECT_EQ(part.pixels, Samples(gray, width, CRect(5, 4, width, 21), 2));
    EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(ShipImage, ARefusingDeviceAndSettingsThatNameNothingAreReported)
{
    CDibDoc* document = Picture(Speckle(20, 10), 20, 10);
    m_receiver->SetRefuse(true);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    // The exact list also proves that the refusal is reported once.
    ASSERT_EQ(m_boxes.Texts(), std::vector<CString>{"Device was not ready to receive an image"});
    m_receiver->SetRefuse(false);

    // A step below 1 and regions with nothing of the image send nothing at all.
    const size_t before = m_sim->Received().size();
    for (const auto& [key, value] : {std::pair{"Step", 0}, std::pair{"Step", -3}}) {
        Dump(key, value);
        ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    }
    // The step is valid again, so the left edge of 25, beyond the 20-pixel width, is the only
    // reason to reject this one.
    Dump("Step", 1), Dump("left", 25);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    // Equal left and right edges lie inside the image but enclose no column.
    Dump("left", 8), Dump("right", 8);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    // Anything sent by mistake gets time to arrive before the totals are compared.
    usleep(100000);
    EXPECT_EQ(m_sim->Received().size(), before);
    // One refusal, two bad steps and two empty regions; the loop below starts at 1 to pass over
    // the refusal.
    ASSERT_EQ(m_boxes.Calls().size(), 5u);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(m_boxes.Calls()[i].text, CImgView::kShipRegionInvalid);
    EXPECT_TRUE(m_receiver->Images().empty());

    // Without an imager there is nobody to send to.
    App().m_pDevice = nullptr;
    // The region is made valid again, so the message can only come from the missing device.
    Dump("left", 0), Dump("right", 20);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    EXPECT_EQ(m_boxes.Calls().back().text, "Device was not ready to receive an image");
}

// The command must also work from the other document type, with the pixels unchanged and no
// settings present.
TEST_F(ShipImage, ATdxDocumentShipsItsOwnPicture)
{
    const Bytes gray = Speckle(32, 16);
    auto* tdx = new CTdx;
    ASSERT_TRUE(tdx->CreateFromPixels(gray.data(), 32, 16, FALSE, FALSE));
    auto* document = dynamic_cast<CTdxDoc*>(Tdxs()->OpenDocumentFile(""));
    ASSERT_NE(document, nullptr);
    document->SetTdx(tdx);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    const auto images = Received(1);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].valid);
    EXPECT_EQ(images[0].pixels, gray);
}

// The simulator program with the README's profile, a child process whose
// terminal the port opens: its frame buffer takes what the command sends.
class SimulatorProgram : public ViewFixture {};

TEST_F(SimulatorProgram, ShipImageReachesItsFrameBuffer)
{
    InstallQtShellWindows();
    // The process id keeps the link and log of test runs going on at the same time apart.
    const std::string stem = std::filesystem::temp_directory_path() / ("orv-shipprogram-" + std::to_string(getpid()));
    const std::string link = stem + ".link", log = stem + ".log";
    // The first pipe carries the program's standard output to the test, the second carries the
    // test's commands to its standard input.
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(in[0], 0);
        // Standard error goes to a file, where the test later looks for the line about the decoded
        // picture.
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(out[0]);
        // If the child kept this write end, it would never see the end of its own input when the
        // test closes its side.
        close(in[1]);
        const std::string program = std::string(ORV_BINARY_DIR) + "/orv-devsim";
        execl(program.c_str(), "orv-devsim", "--profile", "matrix-app", "--link", link.c_str(), nullptr);
        // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    // With the parent's copy closed, the read below ends when the program exits early instead of
    // waiting for ever.
    close(out[1]);
    close(in[0]);
    // Ends the program on every way out of the test, a failed ASSERT included: it asks for a quit,
    // sends SIGTERM if that cannot be written, then waits so that no zombie stays behind.
    struct Child {
        pid_t pid;
        int input, output;
        ~Child()
        {
            if (write(input, "quit\n", 5) != 5) kill(pid, SIGTERM);
            close(input);
            close(output);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    } child{pid, in[1], out[0]};
    std::string path;
    // Waits for the program's first output line, the path of its link. The port is opened only
    // after this line has come.
    for (char c; read(child.output, &c, 1) == 1 && c != '\n';)
        path += c;
    ASSERT_EQ(path, link);

    CSerComm port;
    CImageDevice device;
    ASSERT_EQ(port.Open(CString((link + ":115200,N,8,1").c_str())), 0);
    device.SetSerComm(&port);
    App().m_pDevice = &device;
    const Bytes gray = Speckle(20, 10);
    CDibDoc* document = Picture(gray, 20, 10);
    ASSERT_TRUE(Command(document, orv::res::ID_SHIP_IMAGE));
    EXPECT_TRUE(m_boxes.Calls().empty());
    // The device is a local variable, so the application must let go of it before the test
    // returns.
    App().m_pDevice = nullptr;
    port.Close();

    // Reads the whole log afresh on each call; a file that cannot be opened counts as empty.
    auto logged = [&] {
        QFile file(QString::fromStdString(log));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QElapsedTimer clock;
    clock.start();
    // The program decodes in its own process after the command has returned, so the log is polled
    // for up to ten seconds.
    while (!logged().contains("image receive: 20 x 10 decoded") && clock.elapsed() < 10000)
        usleep(20000);
    EXPECT_TRUE(logged().contains("image receive: 20 x 10 decoded")) << logged().toStdString();
    std::filesystem::remove(log);
}

}  // namespace

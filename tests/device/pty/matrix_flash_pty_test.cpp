// The matrix imager's firmware and boot-code selection offscreen against the
// simulator on a pty: the binary file prompt scripted, the two boot-code
// warnings recorded, the four-step window, and the image that reaches the
// device.
#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "device/kinds/MatrixDevice.h"
#include "device/ui/QZFlashFileDlg.h"
#include "device/ui/StepProgressDlg.h"
#include "framework/qt/WinApp.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/OffscreenPty.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/SimFirmware.h"

using namespace device_pty;
using offscreen_pty::WhenModal;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Matched character for character against the recorded box text, so the double space and both CR
// LF pairs count.
constexpr const char* kBootWarning =
    "Boot downloading is dangerous!!  If anything goes wrong in this process, your reader will be permanently "
    "disabled.\r\n\r\nDo you really want to continue?";
constexpr const char* kBootConfirmation = "Are you sure that you really want to do this?";

// Counts the step windows that still exist as top-level widgets, visible or not. A window that was
// hidden but not destroyed is therefore still counted.
int StepWindows()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CStepProgressDlg*>(w)) ++count;
    return count;
}

// Gives a test its own folder and profile file, a simulator running the matrix-app profile, and a
// matrix object already identified over the open port. Prompt answers and the step window watch
// must be set up before the flash call, because that call does not return until the prompt has
// been answered and the download is over.
class MatrixFlashOnPty : public DeviceOnPty {
protected:
    void SetUp() override
    {
        DeviceOnPty::SetUp();
        // The process id keeps test programs running at the same time apart; clearing the folder
        // first drops what an earlier run with the same id left behind.
        folder = fs::path(::testing::TempDir()) / ("orv_matrixflash_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "images");
        // The folder was just emptied, so the settings start out blank. BootCodeAfterBothWarnings
        // depends on this when it expects no InitFlashDir entry.
        app.SetProfileFile((folder / "profile.ini").string().c_str());
        Simulate(devsim::Profile::LoadNamed("matrix-app"));
        ASSERT_EQ(port.Open("COM3:115200,N,8,1"), 0);
        matrix.SetSerComm(&port);
        HDEVICE_COMMAND_HANDLER* handler = matrix.GetCommandHandler();
        handler->ReplyTimeLimitMs = 3000;
        handler->StorageWaitSeconds = 6;
        // A fatal failure in SetUp makes the test body be skipped, so the tests can take an
        // identified device for granted.
        ASSERT_TRUE(handler->IdentifyDevice());
    }
    void TearDown() override
    {
        // These checks follow success, failure and cancel alike: the lock count must be back at
        // zero, the device must have dropped its step window pointer, and the widget itself must
        // be gone.
        EXPECT_EQ(matrix.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_EQ(DeviceTestSeam::StepWindow(matrix), nullptr);
        EXPECT_EQ(StepWindows(), 0);
        DeviceOnPty::TearDown();
        fs::remove_all(folder);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / "images" / name).string();
        // Binary mode keeps the image bytes unchanged. The temporary stream closes at the end of
        // this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // The prompt as it opens, then path chosen (Cancel for an empty one);
    // before the answer, prepare runs (it may take the file away).
    void AnswerPrompt(const std::string& path, std::function<void()> prepare = {})
    {
        // The callback runs later, inside the flash call, so path and prepare are captured by
        // value; references would outlive AnswerPrompt's parameters.
        WhenModal<CQZFlashFileDlg>(context, [this, path, prepare](CQZFlashFileDlg* dialog) {
            ++prompts;
            promptTitle = dialog->windowTitle().toStdString();
            promptFolder = dialog->directory().absolutePath().toStdString();
            promptFilters = dialog->nameFilters().join('|').toStdString();
            if (path.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            if (prepare) prepare();
            // QFileDialog makes done protected, while QDialog has it public, hence the cast; being
            // virtual, the file dialog's override still runs. Going to done directly also skips
            // the existence check in QFileDialog's accept, which would get in the way when prepare
            // has removed the file.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
    }
    // What the step window showed once the download had begun.
    void WatchStepWindow()
    {
        // The pump runs many times during a download. The first pass that finds the window fills
        // stepTitle, and a filled title ends later passes, so the labels are collected once. They
        // are copied here because the window is gone when the flash call returns.
        SetMessagePump([this] {
            auto* window = dynamic_cast<CStepProgressDlg*>(DeviceTestSeam::StepWindow(matrix));
            if (!window || !stepTitle.empty()) return;
            stepTitle = window->windowTitle().toStdString();
            for (QLabel* label : window->m_StepLabels)
                stepLabels.push_back(label->text().toStdString());
        });
    }
    // Gives an empty string when the entry has not been written.
    std::string FlashDir(const char* entry = "InitFlashDir") const
    {
        return static_cast<const char*>(app.GetProfileString("Settings", entry));
    }

    fs::path folder;
    CWinApp app{"Orvane"};
    // Context of the timer callbacks. Destroying it with the fixture cancels a single shot still
    // pending, such as the two second one in DecliningAWarningOpensNoPrompt, which would otherwise
    // run on a dead fixture.
    QObject context;
    CMatrixDevice matrix;
    int prompts = 0;
    std::string promptTitle, promptFolder, promptFilters, stepTitle;
    std::vector<std::string> stepLabels;
};

const std::string kApplication = fwimage::Build({.keywords = {"CORDED"}, .body = 20000});

TEST_F(MatrixFlashOnPty, FirmwareFileReachesTheDevice)
{
    const std::string path = Write("it4600.moc", kApplication);
    // The stored directory is the parent of the one holding the file. That way the folder the
    // prompt opens in can be told from the folder saved after the choice, which ends in images/.
    app.WriteProfileString("Settings", "InitFlashDir", (folder.string() + "/").c_str());
    AnswerPrompt(path);
    WatchStepWindow();
    CString message;
    // Starts as true so that the false expected below proves the call wrote it.
    bool reconnect = true;
    EXPECT_TRUE(matrix.SelectAndFlashFirmware(message, 6, &reconnect, true, true)) << message;
    // The whole text, trailing space included; the path is not part of it.
    EXPECT_EQ(message, CString("Successfully flashed "));
    EXPECT_FALSE(reconnect);

    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(promptTitle, "Select File to be Flashed Into Unit");
    EXPECT_NE(promptFilters.find("*.moc"), std::string::npos) << promptFilters;
    EXPECT_NE(promptFilters.find("*.axf"), std::string::npos) << promptFilters;
    EXPECT_EQ(fs::path(promptFolder), folder);
    EXPECT_EQ(FlashDir(), (folder / "images").string() + "/");

    EXPECT_EQ(stepTitle, "Writing " + path + " to device.");
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(stepLabels.size(), 4u);
    EXPECT_EQ(stepLabels[0], "Verifying Integrity of Firmware File");
    EXPECT_EQ(stepLabels[1], "Verifying Compatibility of Connected Device");
    EXPECT_EQ(stepLabels[3], "Waiting For Device To Flash Firmware File");

    // The simulator works on its own thread and may record the load after the call has returned.
    // Without the wait, at(0) could throw on an empty list.
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    const devsim::FirmwareLoad load = sim->Firmware().Loads().at(0);
    EXPECT_EQ(load.target, "NEWAPP");
    EXPECT_EQ(load.refusal, "");
    EXPECT_EQ(load.transfer.data, kApplication);
    // The 6 passed to the selection arrives as the transfer method.
    EXPECT_EQ(load.transfer.method, 6u);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(MatrixFlashOnPty, FirmwareIntoRamAndTheDevicesRefusal)
{
    const std::string path = Write("it4600.bin", kApplication);
    AnswerPrompt(path);
    CString message;
    bool reconnect = true;
    EXPECT_TRUE(matrix.SelectAndFlashFirmware(message, 0, &reconnect, false, false)) << message;
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    // With both trailing flags false the target is NEWAPPRAM; the test above passes true for both
    // and gets NEWAPP.
    EXPECT_EQ(sim->Firmware().Loads().at(0).target, "NEWAPPRAM");

    // A boot image offered as application firmware: the download's own text.
    const std::string boot = Write("boot.bin", fwimage::Build({.boot = true, .word = 12, .body = 3000}));
    AnswerPrompt(boot);
    // Clears the first call's success text, so that a message found afterwards must come from the
    // refused download.
    message.Empty();
    EXPECT_FALSE(matrix.SelectAndFlashFirmware(message, 0, &reconnect, false, true));
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_NE(message, CString("Successfully flashed "));
}

TEST_F(MatrixFlashOnPty, FileThatCannotBeOpenedRemovesTheStepWindow)
{
    const std::string path = Write("gone.moc", kApplication);
    // The file is there when it is selected and removed before the dialog is accepted, so the
    // failure comes at opening, with the step window already up.
    AnswerPrompt(path, [path] { fs::remove(path); });
    WatchStepWindow();
    CString message = "before";
    bool reconnect = true;
    EXPECT_FALSE(matrix.SelectAndFlashFirmware(message, 6, &reconnect, true, true));
    EXPECT_EQ(message, CString(("Error opening " + path).c_str()));
    EXPECT_EQ(stepTitle, "Writing " + path + " to device.");  // it was up
    EXPECT_TRUE(sim->Firmware().Loads().empty());
}

TEST_F(MatrixFlashOnPty, CancelledPromptLeavesEverythingAsItWas)
{
    app.WriteProfileString("Settings", "InitFlashDir", "/nowhere/");
    AnswerPrompt("");
    CString message = "before";
    bool reconnect = true;
    EXPECT_FALSE(matrix.SelectAndFlashFirmware(message, 6, &reconnect, true, true));
    EXPECT_EQ(message, CString("before"));
    // Cancelling leaves the message alone but still clears reconnect.
    EXPECT_FALSE(reconnect);
    EXPECT_EQ(FlashDir(), "/nowhere/");
    EXPECT_EQ(prompts, 1);
}

TEST_F(MatrixFlashOnPty, WithoutAPortNothingIsAsked)
{
    matrix.SetSerComm(nullptr);
    CString message;
    bool reconnect = true;
    // The port is checked before the prompt and before reconnect is written, which is why the flag
    // keeps its value here but not after a cancel.
    EXPECT_FALSE(matrix.SelectAndFlashFirmware(message, 6, &reconnect, true, true));
    EXPECT_EQ(message, CString("Failed to flash file into device\r\nUnable to open the comm port"));
    EXPECT_TRUE(reconnect);  // untouched
    // Boot code warns first, then finds no port.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    message.Empty();
    EXPECT_FALSE(matrix.SelectAndFlashBootCode(message, 0, true));
    EXPECT_EQ(message, CString("Failed to flash file into device\r\nUnable to open the comm port"));
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{kBootWarning, kBootConfirmation}));
    matrix.SetSerComm(&port);
}

TEST_F(MatrixFlashOnPty, BootCodeAfterBothWarnings)
{
    const std::string image = fwimage::Build({.boot = true, .word = 12, .body = 8000});
    const std::string path = Write("boot.axf", image);
    // The answers are queued ahead, one for each warning, since both boxes open inside the call
    // below.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    AnswerPrompt(path);
    CString message;
    EXPECT_TRUE(matrix.SelectAndFlashBootCode(message, 0, true)) << message;
    EXPECT_EQ(message, CString("Successfully flashed "));
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, CString(kBootWarning));
    EXPECT_EQ(boxes.Calls()[1].text, CString(kBootConfirmation));
    // MB_DEFBUTTON2 makes the second button of an OK/Cancel box the default, so pressing Enter by
    // habit cancels.
    for (const MessageBoxCall& call : boxes.Calls())
        EXPECT_EQ(call.type, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    EXPECT_EQ(promptTitle, "Select Boot Code File to be Flashed Into Unit");
    EXPECT_EQ(promptFilters.find("*.moc"), std::string::npos) << promptFilters;
    // Boot code remembers its directory under its own entry; the firmware entry stays unset.
    EXPECT_EQ(FlashDir("InitBootFlashDir"), (folder / "images").string() + "/");
    EXPECT_EQ(FlashDir(), "");
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    EXPECT_EQ(sim->Firmware().Loads().at(0).target, "NEWBOOT");
    EXPECT_EQ(sim->Firmware().Loads().at(0).transfer.data, image);
}

TEST_F(MatrixFlashOnPty, DecliningAWarningOpensNoPrompt)
{
    // A prompt that opened anyway is counted and closed.
    QTimer::singleShot(2000, &context, [this] {
        // A prompt opened by mistake would hold the call in its modal loop for good. Rejecting it
        // lets the test end, and the count makes the last check fail.
        if (auto* dialog = dynamic_cast<CQZFlashFileDlg*>(QApplication::activeModalWidget())) {
            ++prompts;
            dialog->reject();
        }
    });
    // Index of the warning that is declined: 0 cancels the first after one box, 1 accepts the
    // first and cancels the second after two, hence declined + 1 calls.
    for (int declined : {0, 1}) {
        SCOPED_TRACE(declined);
        // Stands in for the fixture's recorder during one pass, so boxes has no calls yet when the
        // default button is tried below.
        MessageBoxRecorder recorder;
        if (declined == 1) recorder.Answer(IDOK);
        recorder.Answer(IDCANCEL);
        CString message = "before";
        EXPECT_FALSE(matrix.SelectAndFlashBootCode(message, 0, true));
        EXPECT_EQ(message, CString("before"));
        EXPECT_EQ(recorder.Calls().size(), size_t(declined + 1));
    }
    // The default button of both warnings is Cancel.
    CString message = "before";
    // No answer is queued, so the recorder takes the default button, and one box is enough to end
    // the call.
    EXPECT_FALSE(matrix.SelectAndFlashBootCode(message, 0, true));
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(prompts, 0);
}

// A file larger than a download can carry is not read into memory.
TEST_F(MatrixFlashOnPty, FileTooLargeToReadIsReported)
{
    const std::string path = Write("huge.bin", "");
    // The size is 2,147,483,664 bytes, 17 more than a signed 32-bit integer can hold. The cast
    // comes before the shift because 1 << 31 does not fit in an int.
    fs::resize_file(path, (uintmax_t(1) << 31) + 16);  // sparse: no disk space taken
    AnswerPrompt(path);
    CString message;
    bool reconnect = true;
    EXPECT_FALSE(matrix.SelectAndFlashFirmware(message, 6, &reconnect, true, true));
    // The text says reading, not opening as for the missing file: this one opens and is turned
    // down afterwards.
    EXPECT_EQ(message, CString(("Error reading " + path).c_str()));
    EXPECT_TRUE(sim->Firmware().Loads().empty());
}

// From the application's imager object: the load makes a matrix object for
// the product, whose binary selection sends the image.
TEST_F(MatrixFlashOnPty, LoadFromTheImagerObjectUsesTheMatrixSelection)
{
    Exposed<CImageDevice> imager;
    imager.SetSerComm(&port);
    // The imager is a separate object from the fixture's matrix and must identify the device
    // itself; the load depends on the base number found here.
    ASSERT_TRUE(imager.IdentifyDevice());
    ASSERT_EQ(imager.m_DeviceName.m_BaseNumber, CString("40101150"));
    const std::string path = Write("it4600.moc", kApplication);
    AnswerPrompt(path);
    CString message;
    bool reconnect = true;
    EXPECT_TRUE(imager.LoadFirmware(message, 6, &reconnect, true, true)) << message;
    EXPECT_EQ(message, CString("Successfully flashed "));
    EXPECT_FALSE(reconnect);
    EXPECT_EQ(promptTitle, "Select File to be Flashed Into Unit");
    ASSERT_TRUE(sim->Firmware().WaitForLoads(1, 5s));
    EXPECT_EQ(sim->Firmware().Loads().at(0).transfer.data, kApplication);
    // TearDown checks the lock of the fixture's matrix, not this object's, so it is checked here.
    EXPECT_EQ(imager.GetProcessReceivedDataLockSemaphore(), 0);
}

}  // namespace

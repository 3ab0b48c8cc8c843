// The tagged commands the host starts: an image or a script into the device,
// the boot-code and flash-image mode switches, a flash image written or asked
// for, and the acknowledgement of a decode result. None waits for an answer
// beyond what the block transfer does; answers come later as commands the
// device starts, through the dispatcher.
#include <string>

#include "devcomm/ActivityScope.h"
#include "devcomm/HTag.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/ImageShip.h"
#include "devcomm/ResultText.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "strings/Crc16.h"

namespace cmd = wire::command;

namespace {

void CopyPayload(HSTRING* target, const HSTRING* source)
{
    if (source)
        target->Copy(source);
    else
        target->Copy("");
}

}  // namespace

bool HTAG_COMMAND_DISPATCHER::SendImage(const char* name, HSTRING* pixels, int width, int height,
                                        std::span<char> resultText, int protocol, int format)
{
    HRECEIVED_DATA_LOCK lock(Status);
    HACTIVITY_SCOPE progress(Status, activity::ImageSending);
    HTAG_IMAGE_SHIP command(name, Link, Status, Handler);
    command.L = 0;
    command.T = 0;
    command.R = width - 1;
    command.B = height - 1;
    command.F = format;
    command.P = protocol;
    CopyPayload(&command.Pixels, pixels);
    return command.SendCommand(resultText, false) == wire::status::Success;
}

bool HTAG_COMMAND_DISPATCHER::SendScript(const char* name, const char* fileName, int workgroup, HSTRING* image,
                                         std::span<char> resultText, int protocol, int active)
{
    HRECEIVED_DATA_LOCK lock(Status);
    HACTIVITY_SCOPE progress(Status, activity::ScriptStore);
    HTAG_SCRIPT command(name, Link, Status, Handler);
    command.FILE.Copy(fileName ? fileName : "");
    command.WG = workgroup;
    command.DEF = active;
    command.P = protocol;
    CopyPayload(&command.Data, image);
    return command.SendCommand(resultText, false) == wire::status::Success;
}

bool HTAG_COMMAND_DISPATCHER::SendMainScript(const char* fileName, int workgroup, HSTRING* image,
                                             std::span<char> resultText, int protocol, int active)
{
    return SendScript(cmd::KSLSMS, fileName, workgroup, image, resultText, protocol, active);
}

bool HTAG_COMMAND_DISPATCHER::SendTabrineScript(const char* fileName, int workgroup, HSTRING* image,
                                                std::span<char> resultText, int protocol, int active)
{
    return SendScript(cmd::KSLSES, fileName, workgroup, image, resultText, protocol, active);
}

bool HTAG_COMMAND_DISPATCHER::SetMode(const char* commandName, std::string_view modeCode, std::string_view secondCode,
                                      std::span<char> resultText)
{
    HRECEIVED_DATA_LOCK lock(Status);
    HTAG command(Link, Status, Handler, false);
    command.Name.Copy(commandName);
    HSTRING password(20, true);
    command.AddStringParameter(wire::param::PASSWORD, &password, "", true);
    command.P = wire::tag::ProtocolPlain;

    auto send = [&](std::string_view code) {
        password.Copy(code.data(), static_cast<unsigned>(code.size()));
        HSTRING header(32, true);
        HSTRING body(64, true);
        return command.FormatCommand(&header, &body, nullptr, 0, true) &&
               command.TransmitData(&header, &body, resultText, false);
    };
    return send(modeCode) && send(secondCode);
}

bool HTAG_COMMAND_DISPATCHER::SetBootCodeMode(std::span<char> resultText, bool retrieve)
{
    namespace agreed = wire::agreed;
    return SetMode(cmd::BOTMOD, agreed::BootCodeMode,
                   retrieve ? agreed::BootCodeRetrieveMode : agreed::BootCodeStoreMode, resultText);
}

bool HTAG_COMMAND_DISPATCHER::SetFlashImageMode(std::span<char> resultText, bool retrieve)
{
    namespace agreed = wire::agreed;
    return SetMode(cmd::FLSMOD, agreed::FlashImageMode,
                   retrieve ? agreed::FlashImageRetrieveMode : agreed::FlashImageStoreMode, resultText);
}

bool HTAG_COMMAND_DISPATCHER::WriteFlashImage(HSTRING* image, std::span<char> resultText, int protocol,
                                              unsigned startAddress, bool reboot, bool bootModeFlashImage,
                                              int compression, const char* name, unsigned guard, bool waitForCompletion,
                                              bool indicators, bool stopAfterDownload, bool saveSerialNumbers,
                                              bool positiveResponse)
{
    HRECEIVED_DATA_LOCK lock(Status);
    if (guard != wire::agreed::FlashImageGuard) return false;
    if (!SetFlashImageMode(resultText, false)) return false;

    HTAG_CODE_IMAGE command(name, Link, Status, Handler);
    command.FILE.Copy("FlashImage");
    command.CMP = compression;
    CopyPayload(&command.Data, image);
    command.P = protocol;
    command.STARTADDRESS = static_cast<int>(startAddress);
    command.BOOTMODEFLASHIMAGE = bootModeFlashImage ? 1 : 0;
    command.REBOOT = reboot ? 1 : 0;
    // Over the image as given, before the block transfer compresses anything.
    command.CRC = static_cast<int>(CalculateCrc16(command.Data.Buffer, static_cast<int>(command.Data.Length)) & 0xFFFF);
    command.SetParameter(wire::param::INDICATORS, indicators ? 1 : 0);
    command.SetParameter(wire::param::STOPAFTERDOWNLOAD, stopAfterDownload ? 1 : 0);
    command.SetParameter(wire::param::SAVESERIALNUMBERS, saveSerialNumbers ? 1 : 0);
    command.SetParameter(wire::param::PRSPREQ, positiveResponse ? 1 : 0);
    if (command.ValidateAllParameters() != wire::status::Success) {
        WriteResultText(resultText, "WriteFlashImage failed - Illegal file parameters");
        return false;
    }

    HACTIVITY_SCOPE progress(Status, activity::FlashImageWrite);
    return command.SendCommand(resultText, waitForCompletion) == wire::status::Success;
}

bool HTAG_COMMAND_DISPATCHER::ReadFlashImage(std::span<char> resultText, int protocol, unsigned startAddress,
                                             unsigned size, bool reboot, bool bootModeFlashImage, int compression,
                                             const char* name, unsigned guard)
{
    HRECEIVED_DATA_LOCK lock(Status);
    if (guard != wire::agreed::FlashImageGuard) return false;
    if (!SetFlashImageMode(resultText, true)) return false;

    HTAG_CODE_IMAGE command(name, Link, Status, Handler);
    command.FILE.Copy("FlashImage");
    command.P = protocol;
    command.REBOOT = reboot ? 1 : 0;
    command.STARTADDRESS = static_cast<int>(startAddress);
    command.CMP = compression;
    command.SIZE = static_cast<int>(size);
    command.BOOTMODEFLASHIMAGE = bootModeFlashImage ? 1 : 0;
    if (command.ValidateAllParameters() != wire::status::Success) {
        WriteResultText(resultText, "ReadFlashImage failed - Illegal file parameters");
        return false;
    }

    HACTIVITY_SCOPE progress(Status, activity::FlashImage);
    return command.SendCommand(resultText, false) == wire::status::Success;
}

bool HTAG_COMMAND_DISPATCHER::AcknowledgeDecodeResult(std::span<char> resultText, int protocol, bool responseRequired,
                                                      int indicatorRequest, int sequenceNumber)
{
    HRECEIVED_DATA_LOCK lock(Status);
    HTAG_DECODE_RESULT command(cmd::DECACK, Link, Status, Handler);
    command.PrepareAcknowledge(protocol, responseRequired, indicatorRequest, sequenceNumber);

    HACTIVITY_SCOPE progress(Status, activity::DecodeAcknowledgeSend);
    return command.SendCommand(resultText, false) == wire::status::Success;
}

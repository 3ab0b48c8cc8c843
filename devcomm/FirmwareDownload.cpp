// The handler's two firmware downloads. See FirmwareDownload.h for the shape
// of a download; the device commands it speaks are listed where they are sent.
#include "devcomm/FirmwareDownload.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "devcomm/ActivityScope.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/FirmwareImage.h"
#include "devcomm/HComm.h"
#include "devcomm/HModem.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/ResultText.h"
#include "devcomm/WireConstants.h"
#include "framework/ScopedValue.h"

namespace {

constexpr unsigned IncomingReadMs = 50;
// Image arithmetic is 64-bit: p + 28 + N must not wrap past the size check.
constexpr std::int64_t MarkerAndTypeWord = static_cast<std::int64_t>(FirmwareMarkerSize) + 4;
// Tried only when the application marker block is not found. GetFirmwareKind and the keyword
// lookups search for that block alone, so an image recognised by these four bytes has no kind and
// no keywords.
constexpr unsigned char AlternativeMarker[] = {'M', 'O', 'C', 'F'};

// Where block first begins in the image, or -1.
std::int64_t FindBlock(const unsigned char* image, int size, const unsigned char* block, std::size_t length)
{
    const unsigned char* end = image + size;
    const unsigned char* found = std::search(image, end, block, block + length);
    return found == end ? -1 : found - image;
}

// Reads four bytes, lowest first: 01 02 00 00 gives 513. It checks no bounds itself, so callers
// first make sure that at + 4 is within the image.
std::uint32_t WordAt(const unsigned char* image, std::int64_t at)
{
    return static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
           static_cast<std::uint32_t>(image[at + 2]) << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24;
}

// The 99 stands for "no digit" because it is above both bases in use. A letter can also fail by
// its value: 'a' is 10, a digit in base 16 but -1 in base 10.
int DigitValue(unsigned char c, int base)
{
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    return v < base ? v : -1;
}

// True when all length characters are digits of base (at least one) and
// their value does not pass maximum: a device reply that overflows is no number.
bool ReadWholeNumber(const unsigned char* text, unsigned length, int base, std::uint64_t maximum, std::uint64_t* value)
{
    if (length == 0) return false;
    std::uint64_t n = 0;
    for (unsigned i = 0; i < length; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return false;
        // Cannot wrap with the maxima used here: n is at most UINT32_MAX before this step, and
        // sixteen times that plus 15 fits in 64 bits. Testing after each digit keeps it so however
        // long the text is.
        n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (n > maximum) return false;
    }
    *value = n;
    return true;
}

bool EndsWithAck(const HSTRING& value) { return value.Length >= 1 && value.Buffer[value.Length - 1] == wire::ACK; }

// "APP," or "BOOT,", a decimal number and one character more (the CR).
struct DeviceTypeAnswer {
    bool application = false;
    bool boot = false;      // the device runs its boot code
    bool numbered = false;  // a number and exactly one character after it
    std::uint32_t number = 0;
};

// Expects the prefix at index 0, which AskDeviceType arranges. "APP,12" and a CR has length 7:
// prefix 4, two digits and one character more add up to 7, so the answer is numbered with 12.
// Without the CR, or with no digits, numbered stays false and number stays 0.
DeviceTypeAnswer ReadDeviceTypeAnswer(const HSTRING& reply)
{
    DeviceTypeAnswer answer;
    unsigned prefix = 0;
    if (reply.Compare(reinterpret_cast<const unsigned char*>("APP,"), 4, true) == 0 && reply.Length >= 4) {
        answer.application = true;
        prefix = 4;
    } else if (reply.Compare(reinterpret_cast<const unsigned char*>("BOOT,"), 5, true) == 0 && reply.Length >= 5) {
        answer.boot = true;
        prefix = 5;
    } else {
        return answer;
    }
    unsigned digits = 0;
    while (prefix + digits < reply.Length && DigitValue(reply.Buffer[prefix + digits], 10) >= 0)
        ++digits;
    std::uint64_t number = 0;
    answer.numbered =
        prefix + digits + 1 == reply.Length && ReadWholeNumber(reply.Buffer + prefix, digits, 10, UINT32_MAX, &number);
    answer.number = static_cast<std::uint32_t>(number);
    return answer;
}

// Frames a command for SendFirmware, which gives it to the modem along with the image instead of
// sending it as a menu command.
HSTRING LeadIn(const char* command)
{
    HSTRING leadIn(16, true);
    leadIn.AppendChar(wire::SYN);
    leadIn.Append(command);
    leadIn.AppendChar(wire::CR);
    return leadIn;
}

// Points into s and is read up to the first NUL, so s must stay alive and unchanged while the
// result is in use.
const char* Text(const HSTRING& s) { return reinterpret_cast<const char*>(s.Buffer); }

// A scan that falls on the device-type question takes the place of one answer;
// the device's own answer comes to a later asking.
constexpr int DeviceTypeAttempts = 3;

}  // namespace

// Results without a case of their own get the general error text. The strings are literals, so the
// caller has nothing to free.
const char* firmware::TransferResultText(int result)
{
    switch (result) {
    case wire::hmodem::ResultSuccess: return nullptr;
    case wire::hmodem::ResultNotConfirmed: return "HModem Download - Reader not responding after download completion";
    case wire::hmodem::ResultNaked: return "HModem Download - Reader NAKed download operation; terminating...";
    case wire::hmodem::ResultTimeout: return "HModem Download - Timeout while waiting for reader response";
    case wire::hmodem::ResultNoStart: return "HModem Download - Reader not ready to receive data";
    case wire::hmodem::ResultEscaped: return "HModem Download - Reader terminated download";
    case wire::hmodem::ResultStopped: return "HModem Download - User terminated download";
    default: return "HModem Download Error";
    }
}

void HDEVICE_COMMAND_HANDLER::DownloadStep(int step)
{
    if (StatusInterface) StatusInterface->DownloadStep(step);
}

// Takes a reply only when it is decimal digits followed by one ACK: "131072" and ACK has length 7,
// and the first 6 characters are read. Silence, other characters or a value above INT_MAX give the
// fallback, so the final cast loses nothing. A reported 0 is accepted and makes every non-empty
// image too large.
int HDEVICE_COMMAND_HANDLER::DeviceSizeLimit(const char* tag, int fallback)
{
    HSTRING value(ReadChunk, true);
    if (!QueryMenuSetting(tag, &value, true, true) || value.Length < 2 || !EndsWithAck(value)) return fallback;
    std::uint64_t limit = 0;
    if (!ReadWholeNumber(value.Buffer, value.Length - 1, 10, INT_MAX, &limit)) return fallback;
    return static_cast<int>(limit);
}

bool HDEVICE_COMMAND_HANDLER::OpenFirmwareDownload(const unsigned char* image, int size, std::span<char> message,
                                                   const char* kind, const char* limitTag, int fallbackLimit,
                                                   std::initializer_list<std::span<const unsigned char>> markers,
                                                   std::int64_t* markerAt, HSTRING* typeReply)
{
    // The success text goes in first, and each later failure writes its reason over it. That is
    // why the callers write nothing when a download succeeds.
    WriteResultText(message, "Successfully flashed ");
    ProcessPendingInput();
    DownloadStep(0);

    const int limit = DeviceSizeLimit(limitTag, fallbackLimit);
    if (size > limit) {
        WriteResultText(message, "%s is too large; must not be greater than %d bytes", kind, limit);
        return false;
    }
    // Also catches a null image, since both download operations turn one into size 0.
    if (size < 1) {
        WriteResultText(message, "%s size must be greater than zero", kind);
        return false;
    }
    std::int64_t p = -1;
    // The order of the list decides, not the position in the image: a later marker is searched for
    // only when the earlier ones are absent.
    for (auto marker = markers.begin(); p < 0 && marker != markers.end(); ++marker)
        p = FindBlock(image, size, marker->data(), marker->size());
    if (p < 0) {
        WriteResultText(message, "Binary code is not compatible with product");
        return false;
    }
    *markerAt = p;

    DownloadStep(1);
    if (!AskDeviceType(typeReply)) {
        WriteResultText(message, "No response to device type query");
        return false;
    }
    return true;
}

// npos is the largest size_t, so min gives the earlier of the two finds, the only one, or npos
// when there is neither.
std::size_t HDEVICE_COMMAND_HANDLER::DeviceTypeAnswerAt(const HSTRING& reply)
{
    const std::string_view got(reinterpret_cast<const char*>(reply.Buffer), reply.Length);
    return std::min(got.find("APP,"), got.find("BOOT,"));
}

// Asks until a reply holds a device-type answer and leaves just that answer in reply, from its
// prefix to its CR. Bytes before and after it, such as a scan that arrived meanwhile, are handed
// on as received data instead of being lost. For "99", CR, "APP,7", CR the answer is found at 3,
// and the first three bytes are handed on.
bool HDEVICE_COMMAND_HANDLER::AskDeviceType(HSTRING* reply)
{
    for (int attempt = 0; attempt < DeviceTypeAttempts; ++attempt) {
        const bool complete = SendNCommand(wire::menu::DeviceType, "", reply);
        const std::size_t at = complete ? DeviceTypeAnswerAt(*reply) : std::string_view::npos;
        if (at == std::string_view::npos) {
            // Must be noted before the next call, which empties reply.
            const bool answeredSomething = reply->Length > 0;
            HandOnUnanswered(reply, reply->Length);
            // Silence is the device's own answer: it is not asked again.
            if (!complete || !answeredSomething) return false;
            continue;
        }
        // Moves the answer to index 0, where ReadDeviceTypeAnswer looks for the prefix.
        HandOnUnanswered(reply, static_cast<unsigned>(at));
        const std::string_view answer(reinterpret_cast<const char*>(reply->Buffer), reply->Length);
        const std::size_t end = answer.find(static_cast<char>(wire::CR)) + 1;
        if (end < reply->Length) {
            // ReadDeviceTypeAnswer allows exactly one character after the number, so anything left
            // behind the CR would make the answer count as unnumbered.
            HSTRING after(reply->Buffer + end, reply->Length - end, true, false, false);
            HandOnUnanswered(&after, after.Length);
            reply->Remove(end, reply->Length - end);
        }
        return true;
    }
    return false;
}

// Changes message only when the transfer fails; on success the text written by
// OpenFirmwareDownload stays.
int HDEVICE_COMMAND_HANDLER::SendFirmware(const unsigned char* image, int size, const char* leadInCommand,
                                          bool waitForCompletion, int method, std::span<char> message)
{
    HSTRING leadIn = LeadIn(leadInCommand);
    HMODEM modem(LinkInterface, StatusInterface, this);
    const int result = modem.Send(image, static_cast<unsigned>(size), &leadIn, waitForCompletion, true, method);
    if (const char* text = firmware::TransferResultText(result)) WriteResultText(message, "%s", text);
    return result;
}

// Counts down the ACKs that the device sends once the image is stored; with 0 to wait for it
// returns true at once. It fails on the time limit, a stop by the user, a failed read or a NAK,
// and each of these puts its own text in message.
bool HDEVICE_COMMAND_HANDLER::AwaitStorage(int acknowledgements, std::span<char> message)
{
    ActivityTextShown = false;
    LinkInterface->ZeroElapsedTime();
    // A negative setting becomes 0; cast directly to unsigned it would turn into a huge limit.
    unsigned limit = static_cast<unsigned>(std::max(StorageWaitSeconds, 0));
    HSTRING one(4, true);
    while (acknowledgements > 0) {
        if (LinkInterface->ElapsedTime() >= limit) {
            WriteResultText(message, "HModem Download - Timeout waiting for device to complete storage");
            return false;
        }
        if (StatusInterface && !StatusInterface->MayContinue(0, 0, true)) {
            WriteResultText(message, "HModem Download - User terminated download");
            return false;
        }
        // Emptied before each read so that Length tells whether this read brought a byte. An ACK
        // left over from the last round could otherwise be counted twice.
        one.Copy("");
        if (!LinkInterface->Read(&one, 1, LinkInterface->ReadTimeout)) {
            // The device went away: it will report nothing more.
            WriteResultText(message, "HModem Download - Timeout waiting for device to complete storage");
            return false;
        }
        // A read that succeeds without data only goes back to the time and user checks.
        if (one.Length == 0) continue;
        const unsigned char byte = one.Buffer[0];
        // The clock is not restarted here, so when two ACKs are due both must come within the same
        // limit.
        if (byte == wire::ACK) {
            --acknowledgements;
        } else if (byte == wire::NAK) {
            // The device could not store the image; no ignore flag makes that a success.
            WriteResultText(message, "Application storage failed");
            ProcessIncomingData(nullptr, true, IncomingReadMs);
            return false;
        } else {
            // Cleared first so that only a report in the data starting with this byte counts. Such
            // a report shows the device still at work: the clock starts again and the limit for
            // the time after a report replaces the first one.
            ActivityReportSeen = false;
            HSTRING first(&byte, 1, true, false, false);
            ProcessIncomingData(&first, false, IncomingReadMs);
            if (ActivityReportSeen) {
                LinkInterface->ZeroElapsedTime();
                limit = static_cast<unsigned>(std::max(StorageWaitAfterReportSeconds, 0));
            }
        }
    }
    return true;
}

// Passes the first count bytes on as received data, then cuts them off, so that what follows moves
// to index 0. The data has to be taken before Remove shifts the buffer; count must not exceed the
// reply's length.
void HDEVICE_COMMAND_HANDLER::HandOnUnanswered(HSTRING* reply, unsigned count)
{
    if (count == 0) return;
    HSTRING data(reply->Buffer, count, true, false, false);
    char text[1] = {};
    HandOnRawData(&data, text);
    reply->Remove(0, count);
}

// Sends a menu command and separates its answer from data that arrived ahead of it. An incomplete
// exchange hands on everything and leaves reply empty. In a complete one the answer begins at the
// last appearance of the command's name: if that is index 5, the first five bytes are handed on.
bool HDEVICE_COMMAND_HANDLER::LoadExchange(const char* command, HSTRING* reply)
{
    const bool complete = SendMenuCommand(command, reply);
    if (!complete) {
        HandOnUnanswered(reply, reply->Length);
        return false;
    }
    const std::string_view name = std::string_view(command).substr(0, wire::menu::NameLength);
    const std::string_view got(reinterpret_cast<const char*>(reply->Buffer), reply->Length);
    // Searches from the back because data ahead of the answer may contain the same letters. A
    // command shorter than a full name is not searched for, as it could match in the wrong place.
    const size_t at = name.size() == wire::menu::NameLength ? got.rfind(name) : std::string_view::npos;
    if (at != std::string_view::npos) HandOnUnanswered(reply, static_cast<unsigned>(at));
    return true;
}

bool HDEVICE_COMMAND_HANDLER::DownloadApplication(const unsigned char* image, int size, std::span<char> message,
                                                  int method, bool waitForStorage, bool toFlash,
                                                  bool ignoreApplicationType, bool ignoreDeviceType, bool delayedReset,
                                                  int* status)
{
    // Set before the run because RunApplicationDownload adds the delayed-reset bit to it: 1
    // becomes 3. A failure sets it to 0 at the end, whatever was added.
    if (status) *status = 1;
    bool ok = false;
    if (LinkInterface && LinkInterface->IsPortAssigned()) {
        const ScopedValue prefix(AddressPrefix, false);
        ApplicationDownloadStarted = true;
        HRECEIVED_DATA_LOCK lock(StatusInterface);
        HACTIVITY_SCOPE scope(StatusInterface, activity::ApplicationCode);
        ok = RunApplicationDownload(image, image ? size : 0, message, method, waitForStorage, toFlash,
                                    ignoreApplicationType, ignoreDeviceType, delayedReset, status);
    }
    if (!ok && status) *status = 0;
    return ok;
}

// Checks the image, saves and changes the device's settings, transfers, waits for storage and puts
// the settings back. The refusals all come before the first setting is changed, so they can return
// directly. From then on a failure is carried in ok, so that the settings are restored after a
// failed transfer too.
bool HDEVICE_COMMAND_HANDLER::RunApplicationDownload(const unsigned char* image, int size, std::span<char> message,
                                                     int method, bool waitForStorage, bool toFlash,
                                                     bool ignoreApplicationType, bool ignoreDeviceType,
                                                     bool delayedReset, int* status)
{
    std::int64_t p = -1;
    HSTRING typeReply(ReadChunk, true);
    if (!OpenFirmwareDownload(image, size, message, "Application", wire::menu::ApplicationSize,
                              firmware::DefaultApplicationLimit, {{ApplicationMarkerBlock}, {AlternativeMarker}}, &p,
                              &typeReply))
        return false;
    const DeviceTypeAnswer device = ReadDeviceTypeAnswer(typeReply);
    // The device's number is not compared with the image: only N is checked.
    bool typeMatches = (device.application || device.boot) && device.numbered && p + MarkerAndTypeWord <= size;
    // N is the word after the marker block and must be non-zero, with N bytes following it inside
    // the image. With p = 256 and N = 100 the size must be at least 256 + 28 + 100 = 384. The test
    // above has to come first, as it keeps WordAt within the image.
    if (typeMatches) {
        const std::int64_t n = WordAt(image, p + static_cast<std::int64_t>(FirmwareMarkerSize));
        typeMatches = n != 0 && p + MarkerAndTypeWord + n <= size;
    }
    if (!typeMatches && !ignoreDeviceType) {
        WriteResultText(message, "Device type doesn't match binary code");
        return false;
    }

    HSTRING maskReply(ReadChunk, true);
    // A device that gives no ACKed answer to this question is not checked for application type at
    // all.
    if (QueryMenuSetting(wire::menu::ApplicationMask, &maskReply, true, true) && EndsWithAck(maskReply)) {
        std::uint64_t deviceMask = 0;
        bool accepted = ReadWholeNumber(maskReply.Buffer, maskReply.Length - 1, 16, UINT32_MAX, &deviceMask);
        int kind = 0;
        unsigned typeMask = 0, secondMask = 0;
        // One common bit is enough: an image mask of 0x44 is refused by a device mask of 0x11 but
        // accepted by 0x55. Without an application marker block there is no image mask, and a
        // readable device mask suffices.
        if (accepted && GetFirmwareKind(image, size, &kind, &typeMask, &secondMask) && (typeMask & deviceMask) == 0)
            accepted = false;
        if (!accepted && !ignoreApplicationType) {
            WriteResultText(message, "Application type doesn't match binary code");
            return false;
        }
    }

    // Prepare the device; what it answers here is not examined.
    HSTRING savedWordFormat(ReadChunk, true);
    HSTRING savedStorageAck(ReadChunk, true);
    HSTRING scratch(ReadChunk, true);
    // The current settings must be read before the next commands change them, because these
    // replies are what is sent back at the end.
    const bool wordFormatSaved = LoadExchange(wire::menu::WordFormatCurrent, &savedWordFormat);
    LoadExchange(wire::menu::WordFormatEightBit, &scratch);
    LinkInterface->SwitchTo8BitTransferMode();
    const bool storageAckSaved = LoadExchange(wire::menu::StorageAckCurrent, &savedStorageAck);
    LoadExchange(waitForStorage ? wire::menu::StorageAckOn : wire::menu::StorageAckOff, &scratch);
    const bool ramOnly = HasRamOnlyKeyword(image, size);
    DownloadStep(2);

    // The modem is told not to wait for completion; AwaitStorage does that below, with its own
    // limits and count of ACKs.
    bool ok = SendFirmware(image, size, toFlash ? wire::menu::NewApplication : wire::menu::NewApplicationRam, false,
                           method, message) == wire::hmodem::ResultSuccess;
    if (ok) {
        const int acknowledgements = !waitForStorage ? 0 : device.boot && HasBootAckKeyword(image, size) ? 2 : 1;
        ok = AwaitStorage(acknowledgements, message);
    }

    // A device in its boot code restarts after the load and is reconnected;
    // its settings are not put back and the link stays in 8-bit mode.
    if (device.boot) return ok;
    // Only an answer that came back whole is sent back as a command.
    const bool waitForReplies = waitForStorage && !ramOnly;
    // Undoes the changes in reverse order. The word format goes back last, while the link is still
    // in 8-bit mode, and only then does the link revert.
    for (const auto& [saved, reply] :
         {std::pair{storageAckSaved, &savedStorageAck}, std::pair{wordFormatSaved, &savedWordFormat}}) {
        if (!saved) continue;
        if (waitForReplies)
            LoadExchange(Text(*reply), &scratch);
        else
            PostMenuCommand(Text(*reply));
    }
    LinkInterface->RevertFrom8BitTransferMode();
    if (ok && delayedReset && waitForStorage) {
        HSTRING reply(ReadChunk, true);
        // The ACK is expected just before the reply's last character, hence the length of at least
        // 2. status is tested last, so the reset is requested even when the caller does not ask
        // for the status.
        if (LoadExchange(wire::menu::DelayedResetRequest, &reply) && reply.Length >= 2 &&
            reply.Buffer[reply.Length - 2] == wire::ACK && status)
            *status |= firmware::DelayedResetAcknowledged;
    }
    return ok;
}

// Shares the opening checks and the transfer with the application download, but saves no settings
// and does not call AwaitStorage: any waiting for completion is left to the modem. Without an
// assigned port it returns false and leaves message as it was.
bool HDEVICE_COMMAND_HANDLER::DownloadBootCode(const unsigned char* image, int size, std::span<char> message,
                                               int method, bool waitForCompletion, bool ignoreDeviceType)
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    if (!image) size = 0;
    const ScopedValue prefix(AddressPrefix, false);
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    // With this code the wake-up before the transfer does not identify the device.
    HACTIVITY_SCOPE scope(StatusInterface, activity::BootCode);
    std::int64_t p = -1;
    HSTRING typeReply(ReadChunk, true);
    if (!OpenFirmwareDownload(image, size, message, "Boot code", wire::menu::BootCodeSize,
                              firmware::DefaultBootCodeLimit, {{BootMarkerBlock}}, &p, &typeReply))
        return false;
    // Boot code is loaded by the application: a device in its boot code does not take it.
    const DeviceTypeAnswer device = ReadDeviceTypeAnswer(typeReply);
    // Unlike the application check, this compares the word after the marker with the device's
    // number. For "APP,7" and a marker at 64, the word at 88 must be 7 and the image at least 92
    // bytes long. The size test stands before WordAt to keep that read in bounds.
    const bool typeMatches = device.application && device.numbered && device.number >= 1 &&
                             p + MarkerAndTypeWord <= size &&
                             WordAt(image, p + static_cast<std::int64_t>(FirmwareMarkerSize)) == device.number;
    if (!typeMatches && !ignoreDeviceType) {
        WriteResultText(message, "Device type doesn't match binary code");
        return false;
    }

    DownloadStep(2);
    HSTRING scratch(ReadChunk, true);
    SendNCommand(wire::menu::BootCodeDownloadMode, "", &scratch);
    return SendFirmware(image, size, wire::menu::NewBootCode, waitForCompletion, method, message) ==
           wire::hmodem::ResultSuccess;
}

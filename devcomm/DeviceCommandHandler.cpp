/*
 * Talks to the device in command frames and reads back its replies. Exchange is the core of the
 * commands that wait: it locks the received data, wakes the device if asked, builds and writes the
 * frame, and gathers bytes until the reply is complete or a limit ends the wait. The queries sit
 * on top of it, cut the value out of the reply and hand on bytes that are no part of the answer.
 * The Post functions and SendRaw write without waiting for a reply. A wake-up can itself start an
 * identification, so one command may cause other traffic first.
 */
#include "devcomm/DeviceCommandHandler.h"

#include <cstring>
#include <string_view>

#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/MenuFrames.h"
#include "devcomm/ProductTables.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"

namespace {

// Wait given to each poll in Exchange; the time limit and MayContinue are looked at between polls.
constexpr unsigned PollReadMs = 10;
constexpr unsigned WakeupFlushMs = 100;
constexpr int AddressListStep = 10;

// Zero never matches, whatever the set holds.
bool IsOneOf(unsigned char b, std::string_view set)
{
    return b != 0 && set.find(static_cast<char>(b)) != std::string_view::npos;
}

unsigned TextLength(const char* text) { return text ? static_cast<unsigned>(std::strlen(text)) : 0; }

std::string_view View(const HSTRING& text) { return {reinterpret_cast<const char*>(text.Buffer), text.Length}; }

bool ReplyComplete(const HSTRING& reply, std::string_view terminators, const char* command)
{
    return menu_frame::ReplyComplete(View(reply), terminators,
                                     menu_frame::AsksWithoutStatusByte(command ? command : ""));
}

// Drops up to count bytes from the end.
void DropLast(HSTRING* text, unsigned count)
{
    // Count is limited to the length because the unsigned subtraction would wrap on a short text:
    // dropping 2 from a single byte removes just that byte.
    text->Remove(text->Length - (count < text->Length ? count : text->Length),
                 count < text->Length ? count : text->Length);
}

}  // namespace

HDEVICE_COMMAND_HANDLER::HDEVICE_COMMAND_HANDLER(HCOMM* link, HTRANSFER_STATUS* status,
                                                 HREADER_DATA_SINK* deviceDataSink, HREADER_MESSAGE_SINK* messageSink,
                                                 HSCRIPT_TRANSFER_SINK* scriptSink,
                                                 HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink,
                                                 HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink,
                                                 HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink)
    : LinkInterface(link), StatusInterface(status), Products(std::make_unique<HPRODUCT_TABLE>()),
      MenuSettings(std::make_unique<HMENU_SETTING_TABLE>()), DeviceData(deviceDataSink),
      ApplicationMessages(messageSink)
{
    for (int i = 0; i < AddressListStep; ++i)
        Addresses.push_back(std::make_unique<HSTRING>(20, true));
    // The handler passes itself for several sinks, so those calls reach it first; ImageReceived,
    // for one, hands images on to ApplicationMessages. The dispatcher is built last, once the
    // members set in the initialiser list exist.
    TagDispatcher = std::make_unique<HTAG_COMMAND_DISPATCHER>(
        link, status, this, this, this, scriptSink, handleCreateSink, handleDeleteSink, this, fileSink, codeSink);
}

// Defined here, where the types held by unique_ptr are complete, as their deletion needs.
HDEVICE_COMMAND_HANDLER::~HDEVICE_COMMAND_HANDLER() = default;

// --- Frames -------------------------------------------------------------------

std::string_view HDEVICE_COMMAND_HANDLER::PrefixAddress() const
{
    // The view points into ScannerAddressText and holds only until that text changes; the builders
    // turn it into a frame at once.
    return AddressPrefix ? View(ScannerAddressText) : std::string_view();
}

void HDEVICE_COMMAND_HANDLER::BuildFrame(const std::string& built, HSTRING* frame)
{
    frame->Copy(built.data(), static_cast<unsigned>(built.size()));
}

void HDEVICE_COMMAND_HANDLER::BuildMenuFrame(const char* command, HSTRING* frame) const
{
    BuildFrame(menu_frame::Menu(command ? command : "", PrefixAddress()), frame);
}

void HDEVICE_COMMAND_HANDLER::BuildNonMenuFrame(const char* command, const char* channel, HSTRING* frame) const
{
    BuildFrame(menu_frame::NonMenu(command ? command : "", channel ? channel : "", PrefixAddress()), frame);
}

void HDEVICE_COMMAND_HANDLER::BuildYFrame(const char* command, HSTRING* frame) const
{
    // Y frames carry no scanner address, even with AddressPrefix on.
    BuildFrame(menu_frame::Y(command ? command : ""), frame);
}

bool HDEVICE_COMMAND_HANDLER::Write(HSTRING* frame)
{
    return LinkInterface->Write(frame, 0, static_cast<int>(frame->Length), false);
}

void HDEVICE_COMMAND_HANDLER::WakeWhenAsked()
{
    if (WakeupOnEveryCommand) WakeupDevice();
}

// Sends one frame and gathers its reply; true only when the reply was seen to be complete. On
// false, reply keeps what came in, and Query still searches that for an answer.
bool HDEVICE_COMMAND_HANDLER::Exchange(FrameKind kind, const char* command, const char* channel, int timeLimitMs,
                                       HSTRING* reply)
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    // Held until return, so that the host's own reader does not take the reply's bytes.
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    WakeWhenAsked();
    if (StatusInterface) StatusInterface->WaitingForResponse();

    HSTRING scratchReply(ReadChunk, true);
    HSTRING* gathered = reply ? reply : &scratchReply;
    // Emptied before sending, so that text from an earlier exchange cannot count towards this
    // reply.
    gathered->Copy("");
    // Built after the wake-up, whose identification may have chosen the address.
    HSTRING frame(32, true);
    switch (kind) {
    case FrameKind::Menu: BuildMenuFrame(command, &frame); break;
    case FrameKind::NonMenu: BuildNonMenuFrame(command, channel, &frame); break;
    case FrameKind::Y: BuildYFrame(command, &frame); break;
    }
    bool complete = false;
    if (Write(&frame)) {
        LinkInterface->ZeroElapsedTime();
        // Whole seconds, rounded down: 1500 ms gives 1, and a negative limit gives 0. The loop
        // ends once ElapsedTime is above this.
        const unsigned limitSeconds = static_cast<unsigned>(timeLimitMs < 0 ? 0 : timeLimitMs) / 1000;
        HSTRING piece(ReadChunk, true);
        while (true) {
            piece.Copy("");
            // A link that went away answers nothing more. Each poll returns with
            // what has arrived, so a reply that is in ends the exchange at once.
            if (!LinkInterface->ReadArrived(&piece, ReadChunk, PollReadMs)) break;
            bool full = false;
            if (piece.Length > 0) {
                // The gathered text stops at MaximumReplyLength: with 10 bytes of room a piece of
                // 15 adds 10 and ends the loop. A piece that fits exactly also sets full.
                const unsigned room = MaximumReplyLength > gathered->Length ? MaximumReplyLength - gathered->Length : 0;
                full = piece.Length >= room;
                gathered->Append(piece.Buffer, full ? room : piece.Length);
            }
            switch (kind) {
            // Judged on everything gathered, not on the last piece, as a reply can arrive in
            // parts.
            case FrameKind::Menu: complete = ReplyComplete(*gathered, wire::frame::MenuTerminators, command); break;
            case FrameKind::Y: complete = ReplyComplete(*gathered, wire::frame::YTerminators, command); break;
            case FrameKind::NonMenu:
                // A non-menu reply has no set of terminators; it is complete when the last byte so
                // far is CR.
                complete = gathered->Length >= 1 && gathered->Buffer[gathered->Length - 1] == wire::CR;
                break;
            }
            if (complete || full || LinkInterface->ElapsedTime() > limitSeconds) break;
            // A refusal ends the wait early but still reaches FinishedWaitingForResponse, which
            // pairs with the WaitingForResponse call above.
            if (StatusInterface && !StatusInterface->MayContinue(0, 0, true)) break;
        }
    }
    if (StatusInterface) StatusInterface->FinishedWaitingForResponse();
    return complete;
}

bool HDEVICE_COMMAND_HANDLER::SendMenuCommand(const char* command, HSTRING* reply)
{
    return Exchange(FrameKind::Menu, command, nullptr, ReplyTimeLimitMs, reply);
}

bool HDEVICE_COMMAND_HANDLER::SendNCommand(const char* command, const char* channel, HSTRING* reply)
{
    return Exchange(FrameKind::NonMenu, command, channel, ReplyTimeLimitMs, reply);
}

bool HDEVICE_COMMAND_HANDLER::SendYCommand(const char* command, HSTRING* reply, int timeLimitMs)
{
    // A negative limit stands for the handler's own; 0 is taken as given.
    return Exchange(FrameKind::Y, command, nullptr, timeLimitMs < 0 ? ReplyTimeLimitMs : timeLimitMs, reply);
}

bool HDEVICE_COMMAND_HANDLER::PostMenuCommand(const char* command)
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    // No lock: the reply, if any, is left to the host's own reader.
    WakeWhenAsked();
    HSTRING frame(32, true);
    BuildMenuFrame(command, &frame);
    return Write(&frame);
}

bool HDEVICE_COMMAND_HANDLER::PostNCommand(const char* command, const char* channel)
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    WakeWhenAsked();
    HSTRING frame(32, true);
    BuildNonMenuFrame(command, channel, &frame);
    return Write(&frame);
}

// Sends the text without frame or address once its backslash escapes are decoded. No reply is
// read.
bool HDEVICE_COMMAND_HANDLER::SendRaw(const char* text)
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    WakeWhenAsked();
    HSTRING bytes(text ? text : "", true, false);
    // A broken escape would send half a command; nothing goes out instead.
    if (!bytes.BackslashUnescape()) return false;
    return Write(&bytes);
}

// Runs one command with privilege switched on around it: the present state is asked for, privilege
// is turned on, the command goes out ending in '@', and the saved state is sent back.
bool HDEVICE_COMMAND_HANDLER::SendPrivilegedMenuCommand(const char* command, HSTRING* reply, bool enable)
{
    // SendMenuCommand takes the same lock again, so the lock has to nest.
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    WakeWhenAsked();
    if (StatusInterface) StatusInterface->WaitingForResponse();
    bool result = false;
    if (MatrixCommands && enable) {
        HSTRING saved(20, true);
        if (SendMenuCommand(wire::menu::PrivilegeCurrent, &saved)) {
            // reply takes this answer first, then Exchange empties and refills it for the command
            // itself.
            if (SendMenuCommand(wire::menu::PrivilegeOn, reply)) {
                HSTRING privileged(command ? command : "", true, false);
                if (privileged.Length == 0 || privileged.Buffer[privileged.Length - 1] != '@')
                    privileged.AppendChar('@');
                result = SendMenuCommand(reinterpret_cast<const char*>(privileged.Buffer), reply);
            }
            // The device's privileged state goes back to what it answered first.
            HSTRING discarded(20, true);
            // Runs whenever the state could be read, even if the command failed. The answer goes
            // to discarded, so that reply keeps the command's own.
            SendMenuCommand(reinterpret_cast<const char*>(saved.Buffer), &discarded);
        }
    }
    if (StatusInterface) StatusInterface->FinishedWaitingForResponse();
    return result;
}

// --- Queries ------------------------------------------------------------------

bool HDEVICE_COMMAND_HANDLER::Query(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery, bool yFrame)
{
    HRECEIVED_DATA_LOCK lock(StatusInterface);
    const unsigned n = TextLength(tag);
    const std::string_view terminators = yFrame ? wire::frame::YTerminators : wire::frame::MenuTerminators;
    HSTRING command(16, true);
    if (n == wire::tag::NameLength) {
        command.Copy(tag);
        if (addQuery) {
            command.AppendChar(wire::frame::Query);
            command.AppendChar('.');
        }
    } else if (n == wire::tag::NameLength + 1 && IsOneOf(static_cast<unsigned char>(tag[n - 1]), terminators)) {
        command.Copy(tag, wire::tag::NameLength);
        if (addQuery) command.AppendChar(wire::frame::Query);
        command.AppendChar(static_cast<unsigned char>(tag[n - 1]));
    } else {
        return false;
    }
    HSTRING scratch(ReadChunk, true);
    HSTRING* answer = value ? value : &scratch;
    // Points into command, which must stay unchanged until HandOnBesideAnswer has used it.
    const char* text = reinterpret_cast<const char*>(command.Buffer);
    bool ok = yFrame ? SendYCommand(text, answer, ReplyTimeLimitMs) : SendMenuCommand(text, answer);
    // What the device sent beside its answer (a scan) is no part of the value.
    HandOnBesideAnswer(answer, text, yFrame, ok);
    if (!ok) return false;
    // An answer of name, 640, status byte and terminator leaves 640, or 640 and the status byte
    // when keepStatusByte is set.
    if (answer->Length >= wire::tag::NameLength) answer->Remove(0, wire::tag::NameLength);
    DropLast(answer, keepStatusByte ? 1 : 2);
    return true;
}

// Parts a reply into the bytes before the answer, the answer itself and, when the exchange did not
// complete, the bytes behind it. Both outer parts are handed on and reply keeps the answer.
void HDEVICE_COMMAND_HANDLER::HandOnBesideAnswer(HSTRING* reply, const char* command, bool yFrame, bool complete)
{
    if (TextLength(command) < wire::tag::NameLength) return;
    const std::string_view terminators = yFrame ? wire::frame::YTerminators : wire::frame::MenuTerminators;
    const menu_frame::AnswerSpan answer = menu_frame::AnswerAmid(View(*reply), command, terminators);
    if (answer.at == std::string_view::npos) return;
    if (answer.at > 0) HandOnUnanswered(reply, static_cast<unsigned>(answer.at));
    // An answer that ended inside the reply: what came right behind it kept
    // the exchange from seeing its end.
    if (complete || answer.end == std::string_view::npos) return;
    // Both offsets count from the old start of reply, whose leading bytes are gone by now: an
    // answer from 5 to 17 now ends at 12.
    const auto end = static_cast<unsigned>(answer.end - answer.at);
    HSTRING after(reply->Buffer + end, reply->Length - end, true, false, false);
    HandOnUnanswered(&after, after.Length);
    reply->Remove(end, reply->Length - end);
}

bool HDEVICE_COMMAND_HANDLER::QueryMenuSetting(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery)
{
    return Query(tag, value, keepStatusByte, addQuery, false);
}

bool HDEVICE_COMMAND_HANDLER::QueryYSetting(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery)
{
    return Query(tag, value, keepStatusByte, addQuery, true);
}

bool HDEVICE_COMMAND_HANDLER::QueryDeviceType(int* kind, int* type)
{
    HSTRING reply(ReadChunk, true);
    const bool complete = SendNCommand(wire::menu::DeviceType, "", &reply);
    // What is no answer (a scan the device read meanwhile) is handed on, not lost with the reply.
    const std::size_t at = complete ? DeviceTypeAnswerAt(reply) : std::string_view::npos;
    // Without an answer the whole reply is handed on. Otherwise only the bytes in front of it go,
    // so the prefix tests below begin at the answer's first byte.
    HandOnUnanswered(&reply, at == std::string_view::npos ? reply.Length : static_cast<unsigned>(at));
    if (!complete) return false;
    int foundKind;
    // The length test keeps a reply shorter than the prefix from matching.
    if (reply.Compare(reinterpret_cast<const unsigned char*>("APP,"), 4, true) == 0 && reply.Length >= 4) {
        foundKind = 0;
        reply.Remove(0, 4);
    } else if (reply.Compare(reinterpret_cast<const unsigned char*>("BOOT,"), 5, true) == 0 && reply.Length >= 5) {
        foundKind = 1;
        reply.Remove(0, 5);
    } else {
        return false;
    }
    // kind and type can be written although the result is false, so a caller must go by the return
    // value.
    if (kind) *kind = foundKind;
    int number = 0;
    bool read = reply.ExtractSignedNumber(&number);
    if (read && type) *type = number;
    // Just the closing CR may be left behind the number. "APP,12" and CR gives kind 0 and type 12,
    // while a type of 0 or further text fails.
    return read && reply.Length == 1 && number >= 1;
}

// --- Wake-up ------------------------------------------------------------------

bool HDEVICE_COMMAND_HANDLER::WakeupOnce()
{
    if (!LinkInterface || !LinkInterface->IsPortAssigned()) return false;
    const bool savedPrefix = AddressPrefix;
    // The wake-up frame is built by hand and has no address; the flag is cleared so that the
    // identification below runs without the prefix too.
    AddressPrefix = false;
    bool awake = false;
    {
        HRECEIVED_DATA_LOCK lock(StatusInterface);
        // Old bytes would be compared with the expected reply, so they are thrown out first.
        LinkInterface->FlushReadBuffer();
        HSTRING frame(4, true);
        frame.AppendChar(wire::SYN);
        frame.AppendChar(wire::frame::Wakeup);
        frame.AppendChar(wire::CR);
        bool ok = Write(&frame);
        // ACK, NAK, then two status bytes of any value.
        const int expected[4] = {wire::ACK, wire::NAK, -1, -1};
        HSTRING byte(4, true);
        // Stops at the first missing or wrong byte, which stays in byte for the test below.
        for (int i = 0; ok && i < 4; ++i) {
            byte.Copy("");
            ok = LinkInterface->Read(&byte, 1, static_cast<unsigned>(WakeupReadTimeoutMs)) && byte.Length == 1 &&
                 (expected[i] < 0 || byte.Buffer[0] == expected[i]);
        }
        // A byte of text where the reply should start is a scan's (the rest of
        // it goes with the flush, which counts it): it is handed on, not lost.
        if (!ok && byte.Length == 1 && byte.Buffer[0] >= 0x20 && byte.Buffer[0] < 0x7F) HandOnUnanswered(&byte, 1);
        if (!ok) {
            LinkInterface->FlushReadBuffer(WakeupFlushMs);
        } else {
            awake = true;
            // Identification is not started from within itself, since its commands may wake the
            // device again, and it is left out during the boot code activity. awake is already
            // set, so its outcome does not change the result.
            if (!IdentificationRunning && (!StatusInterface || StatusInterface->ActivityCode != activity::BootCode))
                IdentifyDevice();
        }
    }
    AddressPrefix = savedPrefix;
    return awake;
}

bool HDEVICE_COMMAND_HANDLER::WakeupDevice()
{
    const bool savedPrefix = AddressPrefix;
    AddressPrefix = false;
    bool awake = false;
    {
        HRECEIVED_DATA_LOCK lock(StatusInterface);
        for (int attempt = 0; attempt < WakeupAttempts && !awake; ++attempt) {
            // Asked before each attempt, the first included, so a refusal can end the call with
            // nothing sent.
            if (StatusInterface && !StatusInterface->MayContinue(0, 0, true)) break;
            awake = WakeupOnce();
        }
    }
    AddressPrefix = savedPrefix;
    return awake;
}

// The dispatcher of device-initiated tagged commands: one table of what each
// command is, how it is received and who gets it, and one function per path.
#include "devcomm/TagDispatcher.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "devcomm/CalibrationCommand.h"
#include "devcomm/HComm.h"
#include "devcomm/ActivityScope.h"
#include "devcomm/HTag.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/ImageShip.h"
#include "devcomm/ResultText.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"

namespace cmd = wire::command;
using wire::status::IsAccepted;
using SinkSet = HTAG_COMMAND_DISPATCHER::SinkSet;

namespace {

// The path decides how RunEntry receives a command and what it does with the sink's verdict.
// Trigger, FixedLayout, BootMode and FlashMode branch off before an HTAG is made, so their table
// rows hold null for make and deliver; a row with another path needs both.
enum class Path {
    Standard,     // receive, hand to the sink
    Large,        // as Standard, received straight into the payload when nothing has arrived
    Request,      // answered with the reply name; not received or refused: 10005
    InfoRequest,  // as Request, but a failed receive keeps its status
    MenuRequest,  // as InfoRequest, answered only when CMDRSPREQ is not 0
    Trigger,
    FixedLayout,
    // Received as Large, but handed over only in handshake state 2.
    BootCode,
    // Needs handshake state 3, and is answered only after the device has been switched to store
    // mode.
    BootRequest,
    BootMode,
    // As BootCode with the flash state, and received with the longer flash timeout and a NAK on
    // failure.
    FlashStore,
    FlashRequest,
    FlashMode,
};

using MakeCommand = std::unique_ptr<HTAG> (*)(const char* name, HCOMM*, HTRANSFER_STATUS*, HCOMMAND_HANDLER*);
// False when the entry's sink is null.
using DeliverCommand = bool (*)(const SinkSet&, int* status, std::span<char> text, HTAG* command);

// Gives every command class the same factory signature, so the table can hold a plain function
// pointer. It requires a constructor with exactly these four arguments.
template <class Command>
std::unique_ptr<HTAG> Make(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
{
    return std::make_unique<Command>(name, link, status, handler);
}

// The primary template stays undefined, so a sink method of another shape stops the build instead
// of being called wrongly.
template <class>
struct Operation;
// Recovers the sink and command types from the method pointer, which spares each table row from
// naming them again.
template <class Sink, class Command>
struct Operation<void (Sink::*)(int*, std::span<char>, Command*)> {
    using SinkType = Sink;
    using CommandType = Command;
};

// Each instantiation fixes a SinkSet field and a method of that sink at compile time. The downcast
// is unchecked, so Make in the same row must build the class that Op takes. The sink receives the
// status by pointer, which is how a refusal gets back to RunEntry.
template <auto Member, auto Op>
bool Deliver(const SinkSet& sinks, int* status, std::span<char> text, HTAG* command)
{
    using O = Operation<decltype(Op)>;
    typename O::SinkType* sink = sinks.*Member;
    if (!sink) return false;
    (sink->*Op)(status, text, static_cast<typename O::CommandType*>(command));
    return true;
}

}  // namespace

struct HTAG_COMMAND_DISPATCHER::Entry {
    // Unused slots are null, and NameIs never matches a null.
    const char* names[3];
    // With a fixed name IMGSHV and IMGSHX are both built as IMGSHP, whereas APPSTO, whose row has
    // null here, keeps its own name.
    const char* buildName;  // null: named as received
    int activity;
    Path path;
    // Name the answer goes out under, which may differ from the request: FILRET is answered as
    // FILSTO. Null for paths that send no answer.
    const char* reply;
    MakeCommand make;
    DeliverCommand deliver;
};

namespace {

using D = HTAG_COMMAND_DISPATCHER;
// Placeholder for rows whose path leaves RunEntry before the activity is read.
constexpr int NoActivity = -1;

// In the order of comparison.
const D::Entry kTable[] = {
    {{cmd::KSLSMS},
     cmd::KSLSMS,
     activity::ScriptStore,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::StoreMainScript>},
    {{cmd::KSLRMS},
     cmd::KSLRMS,
     activity::ScriptRetrieve,
     Path::Request,
     cmd::KSLRMS,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::RetrieveMainScript>},
    {{cmd::KSLLMS},
     cmd::KSLLMS,
     activity::ScriptLoad,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::LoadMainScript>},
    {{cmd::KSLSES},
     cmd::KSLSES,
     activity::ScriptStore,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::StoreTabrineScript>},
    {{cmd::KSLRES},
     cmd::KSLRES,
     activity::ScriptRetrieve,
     Path::Request,
     cmd::KSLRES,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::RetrieveTabrineScript>},
    {{cmd::KSLLES},
     cmd::KSLLES,
     activity::ScriptLoad,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT>,
     Deliver<&SinkSet::Script, &HSCRIPT_TRANSFER_SINK::LoadTabrineScript>},
    {{cmd::KSLSHC},
     cmd::KSLSHC,
     activity::ScriptHandleCreate,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT_HANDLE_CREATE>,
     Deliver<&SinkSet::HandleCreate, &HSCRIPT_HANDLE_CREATE_SINK::CreateScriptHandle>},
    {{cmd::KSLSHD},
     cmd::KSLSHD,
     activity::ScriptHandleDelete,
     Path::Standard,
     nullptr,
     Make<HTAG_SCRIPT_HANDLE_DELETE>,
     Deliver<&SinkSet::HandleDelete, &HSCRIPT_HANDLE_DELETE_SINK::DeleteScriptHandle>},
    {{cmd::IMGSHP, cmd::IMGSHV, cmd::IMGSHX},
     cmd::IMGSHP,
     activity::ImageArriving,
     Path::Large,
     nullptr,
     Make<HTAG_IMAGE_SHIP>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::ImageReceived>},
    {{cmd::TRGEVT}, cmd::TRGEVT, NoActivity, Path::Trigger, nullptr, nullptr, nullptr},
    {{cmd::MSGGET}, cmd::MSGGET, NoActivity, Path::FixedLayout, nullptr, nullptr, nullptr},
    {{cmd::DECRES},
     cmd::DECRES,
     activity::DecodeResult,
     Path::Standard,
     nullptr,
     Make<HTAG_DECODE_RESULT>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::DecodeResultReceived>},
    {{cmd::DECACK},
     cmd::DECACK,
     activity::DecodeAcknowledge,
     Path::Standard,
     nullptr,
     Make<HTAG_DECODE_RESULT>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::DecodeAcknowledgeReceived>},
    {{cmd::FILSTO},
     cmd::FILSTO,
     activity::FileStore,
     Path::Standard,
     nullptr,
     Make<HTAG_FILE>,
     Deliver<&SinkSet::File, &HFILE_TRANSFER_SINK::FileReceived>},
    {{cmd::FILRET},
     cmd::FILRET,
     activity::FileRetrieve,
     Path::Request,
     cmd::FILSTO,
     Make<HTAG_FILE>,
     Deliver<&SinkSet::File, &HFILE_TRANSFER_SINK::FileRequested>},
    {{cmd::APPCOD, cmd::APPSTO},
     nullptr,
     activity::ApplicationCode,
     Path::Large,
     nullptr,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::ApplicationCodeReceived>},
    {{cmd::APPRET},
     nullptr,
     activity::ApplicationCodeRequested,
     Path::Request,
     cmd::APPCOD,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::ApplicationCodeRequested>},
    {{cmd::BOTCOD, cmd::BOTSTO},
     nullptr,
     activity::BootCode,
     Path::BootCode,
     nullptr,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::BootCodeReceived>},
    {{cmd::BOTRET},
     nullptr,
     activity::BootCodeRequested,
     Path::BootRequest,
     cmd::BOTCOD,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::BootCodeRequested>},
    {{cmd::BOTMOD}, cmd::BOTMOD, NoActivity, Path::BootMode, nullptr, nullptr, nullptr},
    {{cmd::FLSSTO},
     nullptr,
     activity::FlashImage,
     Path::FlashStore,
     nullptr,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::FlashImageReceived>},
    {{cmd::FLSRET},
     nullptr,
     activity::FlashImage,
     Path::FlashRequest,
     cmd::FLSSTO,
     Make<HTAG_CODE_IMAGE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::FlashImageRequested>},
    {{cmd::FLSMOD}, cmd::FLSMOD, NoActivity, Path::FlashMode, nullptr, nullptr, nullptr},
    {{cmd::ENGSTO},
     nullptr,
     activity::EngineStore,
     Path::Large,
     nullptr,
     Make<HTAG_ENGINE_STORE>,
     Deliver<&SinkSet::Code, &HCODE_TRANSFER_SINK::EngineDataReceived>},
    {{cmd::GETSYS},
     cmd::GETSYS,
     activity::SystemInfoRequest,
     Path::InfoRequest,
     cmd::SYSINF,
     Make<HTAG_SYSTEM_INFO>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::SystemInfoRequested>},
    {{cmd::SYSINF},
     cmd::SYSINF,
     activity::SystemInfo,
     Path::Standard,
     nullptr,
     Make<HTAG_SYSTEM_INFO>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::SystemInfoReceived>},
    {{cmd::MNUCMD},
     cmd::MNUCMD,
     activity::MenuCommand,
     Path::MenuRequest,
     cmd::MNURSP,
     Make<HTAG_MENU_COMMAND>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::MenuCommandReceived>},
    {{cmd::MNURSP},
     cmd::MNURSP,
     activity::MenuResponse,
     Path::Standard,
     nullptr,
     Make<HTAG_MENU_COMMAND>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::MenuResponseReceived>},
    {{cmd::NMNCMD},
     cmd::NMNCMD,
     activity::NMenuCommand,
     Path::MenuRequest,
     cmd::NMNRSP,
     Make<HTAG_MENU_COMMAND>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::NMenuCommandReceived>},
    {{cmd::NMNRSP},
     cmd::NMNRSP,
     activity::NMenuResponse,
     Path::Standard,
     nullptr,
     Make<HTAG_MENU_COMMAND>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::NMenuResponseReceived>},
    {{cmd::ACTSTA},
     cmd::ACTSTA,
     activity::ActivityStatus,
     Path::Standard,
     nullptr,
     Make<HTAG_ACTIVITY_STATUS>,
     Deliver<&SinkSet::Message, &HREADER_MESSAGE_SINK::ActivityStatusReceived>},
};

constexpr const char* kUnrecognised = "Unrecognized <SYN>FE command";
constexpr unsigned kNameRoom = 6;
constexpr unsigned kDataRoom = 13;
constexpr unsigned kHeaderRoom = 7;
constexpr unsigned kPasswordRoom = 20;
constexpr unsigned kAnnouncementRoom = 20;

// A null text matches nothing, so callers can pass unused name slots without testing them first.
bool NameIs(const HSTRING& name, const char* text) { return text && name.CompareWhole(text, false) == 0; }

// Linear search in which the first match wins. The result points into the static table and so
// stays valid; null sends the command to Unrecognised.
const D::Entry* FindEntry(const HSTRING& name)
{
    for (const D::Entry& entry : kTable)
        for (const char* candidate : entry.names)
            if (NameIs(name, candidate)) return &entry;
    return nullptr;
}

// Room for the rest of a command, once, with some to spare for what a
// block transfer may bring; the count is bounded by the header reader.
void GiveRoom(HSTRING* data, unsigned remaining)
{
    // Computed in 64 bits, because three times a large count would wrap in 32. For example, 1000
    // bytes still to come give 1000 * 3 / 2 + 1024 = 2524.
    const uint64_t room = uint64_t{remaining} * 3 / 2 + 1024;
    // The cap keeps the narrowing cast from wrapping. Dispatch admits at most INT_MAX remaining
    // bytes, which give 3221226494, so its commands stay below the cap.
    data->Reallocate(static_cast<unsigned>(std::min<uint64_t>(room, UINT_MAX - 2)), false);
}

// Makes room only when bytes are still to come from the link; a command that has arrived whole
// keeps its buffer.
void SizeData(HSTRING* data, unsigned remaining)
{
    if (data->Length < remaining) GiveRoom(data, remaining);
}

// A flash image may take longer between pieces than other data.
class FlashReadTimeout {
public:
    // A null link turns the object into a no-op. RunEntry uses this to write one declaration for
    // all paths and pass the link for FlashStore alone.
    explicit FlashReadTimeout(HCOMM* link) : Link(link)
    {
        if (Link) {
            Saved = Link->DataReadTimeout;
            Link->DataReadTimeout = Link->FlashDataReadTimeout;
        }
    }
    // Restoring in the destructor covers every way out of the scope, including an exception during
    // the receive.
    ~FlashReadTimeout()
    {
        if (Link) Link->DataReadTimeout = Saved;
    }
    // A copy would restore the saved value a second time, possibly over a newer timeout.
    FlashReadTimeout(const FlashReadTimeout&) = delete;
    FlashReadTimeout& operator=(const FlashReadTimeout&) = delete;

private:
    HCOMM* Link;
    unsigned Saved = 0;
};

// A plain command with one string parameter, always sent.
struct StringParameterCommand {
    // Command is given the address of Value and the parser writes through it, so the two must stay
    // together and the object must not be moved while in use.
    StringParameterCommand(const char* name, const char* parameter, HCOMM* link, HTRANSFER_STATUS* status,
                           HCOMMAND_HANDLER* handler)
        : Command(link, status, handler, false), Value(kPasswordRoom, true)
    {
        Command.Name.Copy(name);
        Command.AddStringParameter(parameter, &Value, "", true);
    }
    HTAG Command;
    HSTRING Value;
};

// An unknown command: its announcement is optional, so data without one are
// read as protocol 2.
class HTAG_UNRECOGNISED : public HTAG {
public:
    HTAG_UNRECOGNISED(const HSTRING& name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
        : HTAG(link, status, handler, false)
    {
        Name.Copy(&name);
        // The row may be absent, hence the test. Clearing AlwaysSent is what makes the
        // announcement optional.
        if (HTAG_PARAMETER* protocol = MutableParameter(PRow)) protocol->AlwaysSent = false;
    }
};

// Returns the next handshake state: 0 idle, 1 mode code seen, 2 ready to store, 3 ready to
// retrieve. The two codes must come in two successive mode commands, so mode then store goes 0, 1,
// 2. Anything else falls back to 0, even a repeated mode code: mode then mode goes 0, 1, 0.
int ModeStep(int state, const HSTRING& password, std::string_view mode, std::string_view store,
             std::string_view retrieve)
{
    // Passes the length explicitly, since a string_view need not be zero-terminated.
    auto is = [&](std::string_view code) {
        return password.CompareWhole(reinterpret_cast<const unsigned char*>(code.data()),
                                     static_cast<unsigned>(code.size()), true) == 0;
    };
    if (state == 0) return is(mode) ? 1 : 0;
    if (state == 1) {
        if (is(store)) return 2;
        if (is(retrieve)) return 3;
    }
    // States 2 and 3 end here whatever the password is: a further mode command gives up the
    // permission already won.
    return 0;
}

}  // namespace

// Any sink may be null; the delivering functions test for that. Sinks is filled in the field order
// of SinkSet, which differs from the parameter order: file comes before script there.
HTAG_COMMAND_DISPATCHER::HTAG_COMMAND_DISPATCHER(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler,
                                                 HREADER_DATA_SINK* data, HREADER_MESSAGE_SINK* message,
                                                 HSCRIPT_TRANSFER_SINK* script,
                                                 HSCRIPT_HANDLE_CREATE_SINK* handleCreate,
                                                 HSCRIPT_HANDLE_DELETE_SINK* handleDelete, HREADER_EVENT_SINK* event,
                                                 HFILE_TRANSFER_SINK* file, HCODE_TRANSFER_SINK* code)
    : Link(link), Status(status),
      Handler(handler), Sinks{data, message, file, script, handleCreate, handleDelete, event, code},
      HeaderBytes(std::make_unique<HSTRING>(kHeaderRoom, true))
{}

// Defaulted here, where HSTRING is a complete type, as destroying HeaderBytes requires.
HTAG_COMMAND_DISPATCHER::~HTAG_COMMAND_DISPATCHER() = default;

// The length comes from strlen, so a command containing a zero byte would be cut off there; binary
// input has to go through Dispatch.
int HTAG_COMMAND_DISPATCHER::DispatchString(std::span<char> resultText, const char* bytes)
{
    // A null pointer counts as empty input, because strlen must not be given one.
    if (!bytes) bytes = "";
    return Dispatch(resultText, {reinterpret_cast<const unsigned char*>(bytes), std::strlen(bytes)});
}

// Handles one command from header to result. The caller's bytes are copied into a working string,
// the header reader takes the name and count off it, and the table picks the path for the rest.
// The caller's buffer must stay valid until the return, since Unrecognised reads it again. The
// handshake bookkeeping at the end also runs when the header could not be read.
int HTAG_COMMAND_DISPATCHER::Dispatch(std::span<char> resultText, std::span<const unsigned char> bytes)
{
    HSTRING name(kNameRoom, true);
    HSTRING data(kDataRoom, true);
    data.Copy(bytes.data(), static_cast<unsigned>(bytes.size()));
    HRECEIVED_DATA_LOCK lock(Status);

    unsigned count = 0;
    // On success data holds only what followed the name, and HeaderBytes holds what the reader
    // itself had to fetch from the link.
    int status = HTAG::ReadCommandHeader(resultText, &data, &name, &count, Link, HeaderBytes.get());
    // The header reader bounds the count by the link's largest command; the
    // receivers take the rest as an int.
    if (status == wire::status::Success && count - wire::tag::NameLength > static_cast<unsigned>(INT_MAX))
        status = wire::status::HeaderTooLong;
    if (status == wire::status::Success) {
        // Cannot wrap: a count shorter than the name would have wrapped to a value above INT_MAX
        // in the test before and become HeaderTooLong.
        const unsigned remaining = count - wire::tag::NameLength;
        // What the caller handed over past this command is no part of it.
        const unsigned leftover = data.Length;
        // With 10 bytes remaining and 14 in hand, the last 4 go. The length is saved first because
        // Unrecognised needs the untrimmed figure.
        if (data.Length > remaining) data.Remove(remaining, data.Length - remaining);
        if (const Entry* entry = FindEntry(name))
            status = RunEntry(*entry, resultText, &name, &data, remaining);
        else
            status = Unrecognised(resultText, &name, &data, count, bytes, leftover);
    }

    // A boot-code step lasts one dispatch.
    if (BootCodeStateValue == PreviousBootCodeState) BootCodeStateValue = 0;
    // Remembered so the next dispatch can tell whether it moved the state. A BOTMOD with the mode
    // code goes from 0 to 1 and survives; if the next command leaves it at 1, the two are equal
    // and it drops to 0. The flash state has no such expiry here.
    PreviousBootCodeState = BootCodeStateValue;
    return status;
}

// Receives a command by the entry's path, hands it to the sink and, for requests, sends the
// answer. The same status variable carries the receive result in and the sink's verdict out, so it
// is tested again after delivery.
int HTAG_COMMAND_DISPATCHER::RunEntry(const Entry& entry, std::span<char> resultText, HSTRING* name, HSTRING* data,
                                      unsigned remaining)
{
    // These paths have their own receivers and null factories, so they must leave before
    // entry.make is called.
    switch (entry.path) {
    case Path::Trigger: return Trigger(resultText, data, remaining);
    case Path::FixedLayout: return FixedLayout(resultText, data, remaining);
    case Path::BootMode:
    case Path::FlashMode: return Mode(entry, resultText, data, remaining);
    default: break;
    }

    HSTRING received(kNameRoom + 1, true);
    received.Copy(name);
    // Lives until the function returns, so the activity also spans the sink call and the answer.
    HACTIVITY_SCOPE progress(Status, entry.activity);
    std::unique_ptr<HTAG> command = entry.make(
        entry.buildName ? entry.buildName : reinterpret_cast<const char*>(received.Buffer), Link, Status, Handler);

    const bool large = entry.path == Path::Large || entry.path == Path::BootCode || entry.path == Path::FlashStore;
    int status;
    {
        // The inner block ends the longer timeout with the receive; the sink runs with the normal
        // one again.
        FlashReadTimeout timeout(entry.path == Path::FlashStore ? Link : nullptr);
        const bool nakOnFailure = entry.path == Path::FlashStore;
        // With nothing in hand the command can read straight into its own payload, which saves
        // buffering a large image twice. Once some bytes have arrived they must be kept, so the
        // rest is collected behind them in data.
        if (large && data->Length == 0) {
            status = command->ReceiveCommand(nullptr, resultText, static_cast<int>(remaining), nakOnFailure);
        } else {
            if (large)
                GiveRoom(data, remaining);
            else
                SizeData(data, remaining);
            status = command->ReceiveCommand(data, resultText, static_cast<int>(remaining), nakOnFailure);
        }
    }
    // Status is captured by reference, so the checks below see what the sink wrote. False means
    // that there was no sink and status is unchanged.
    auto deliver = [&] { return entry.deliver(Sinks, &status, resultText, command.get()); };

    switch (entry.path) {
    case Path::Standard:
        // Without a sink the status of the receive is returned as it is.
        if (IsAccepted(status)) deliver();
        return status;

    case Path::Large:
        if (IsAccepted(status)) {
            // All three image names are built as IMGSHP, so the flag in the status is what tells
            // the sink which one arrived. It has to be set before delivery.
            if (NameIs(*name, cmd::IMGSHV))
                status |= wire::tag::ImageShipVFlag;
            else if (NameIs(*name, cmd::IMGSHX))
                status |= wire::tag::ImageShipXFlag;
            deliver();
        }
        return status;

    case Path::Request:
    case Path::InfoRequest:
    case Path::MenuRequest:
        if (!IsAccepted(status)) return entry.path == Path::Request ? wire::status::RequestFailed : status;
        // Nobody filled in an answer, so none is sent.
        if (!deliver()) return status;
        // A refusal by the sink gives RequestFailed on all three paths; InfoRequest and
        // MenuRequest keep their own status only for a failed receive.
        if (!IsAccepted(status)) return wire::status::RequestFailed;
        // The cast holds because the MenuRequest rows all use Make<HTAG_MENU_COMMAND>. CMDRSPREQ
        // is read after delivery, so a change made by the sink counts.
        if (entry.path == Path::MenuRequest && static_cast<HTAG_MENU_COMMAND*>(command.get())->CMDRSPREQ == 0)
            return status;
        // The object the sink has just worked on is itself the answer.
        return Answer(command.get(), entry.reply, resultText);

    case Path::BootCode:
    case Path::FlashStore: {
        // A reference, so that the reset below reaches the member and not a copy.
        int& state = entry.path == Path::BootCode ? BootCodeStateValue : FlashImageStateValue;
        if (IsAccepted(status)) {
            if (state == 2)
                deliver();
            else
                status = entry.path == Path::BootCode ? wire::status::OutOfHandshake : wire::status::FlashOutOfState;
        }
        // Cleared after success and failure alike: one handshake admits one attempt at a transfer.
        state = 0;
        return status;
    }

    case Path::BootRequest:
    case Path::FlashRequest: {
        const bool boot = entry.path == Path::BootRequest;
        int& state = boot ? BootCodeStateValue : FlashImageStateValue;
        if (IsAccepted(status)) {
            // State 3 is reached only through the retrieve code; permission to store does not
            // allow a retrieval.
            if (state != 3) {
                status = wire::status::OutOfHandshake;
            } else if (deliver()) {
                if (!IsAccepted(status)) {
                    status = wire::status::RequestFailed;
                } else {
                    // The device takes the answer in store mode.
                    const bool switched =
                        boot ? SetBootCodeMode(resultText, false) : SetFlashImageMode(resultText, false);
                    // The answer is held back if the switch fails, since the device would not be
                    // ready to store it.
                    status = switched ? Answer(command.get(), entry.reply, resultText) : wire::status::ModeSwitchFailed;
                }
            }
        }
        // Cleared last and on every outcome, so a second retrieval needs a new handshake.
        state = 0;
        return status;
    }

    default: return status;
    }
}

// Sends a request's own command object back, renamed only where the reply name differs: KSLRMS
// stays as it is, APPRET becomes APPCOD.
int HTAG_COMMAND_DISPATCHER::Answer(HTAG* command, const char* replyName, std::span<char> resultText)
{
    if (!NameIs(command->Name, replyName)) command->Name.Copy(replyName);
    return command->SendCommand(resultText, false);
}

// Receives the command with a local HTAG and reports its T parameter to the event sink. The event
// is raised even when receiving or parsing fails; the caller learns of the failure from the
// returned status, which the sink is not given.
int HTAG_COMMAND_DISPATCHER::Trigger(std::span<char> resultText, HSTRING* data, unsigned remaining)
{
    SizeData(data, remaining);
    HTAG command(Link, Status, Handler, false);
    command.Name.Copy(cmd::TRGEVT);
    int state = 1;
    command.AddNumericParameter(wire::param::T, &state, 1, 0, 3, true);

    // Stands unless the data arrive, in which case the parser's result replaces it.
    int status = wire::status::TransferFailed;
    if (command.ReceiveData(data, resultText, static_cast<int>(remaining), nullptr)) {
        const unsigned char* payload = nullptr;
        unsigned length = 0;
        status = command.ParseCommandData(data, &payload, &length, false);
    }
    if (Sinks.Event) Sinks.Event->TriggerEvent(state);
    return status;
}

// Takes a decode result apart by position instead of by tagged parameters, then delivers it
// through the same sink method as DECRES. Missing bytes are fetched from the link in a single
// read; if that falls short, the length check refuses the command.
int HTAG_COMMAND_DISPATCHER::FixedLayout(std::span<char> resultText, HSTRING* data, unsigned remaining)
{
    // Offsets after the name: 4 bytes not read, the code identifier, two
    // bytes of AIM identifier, GS, then the decoded data.
    constexpr unsigned kCodeId = 4;
    constexpr unsigned kAimId = 5;
    constexpr unsigned kAimIdLength = 2;
    constexpr unsigned kSeparator = 7;
    // Also the shortest length accepted, which keeps the separator at offset 7 inside the buffer
    // when it is tested.
    constexpr unsigned kDecoded = 8;

    data->Reallocate(remaining, false);
    if (data->Length < remaining && Link) {
        // Positive because of the test just made, so the subtraction cannot wrap.
        const unsigned missing = remaining - data->Length;
        HSTRING piece(missing, false);
        if (Link->Read(&piece, missing, Link->HeaderReadTimeout))
            data->Append(piece.Buffer, std::min(piece.Length, missing));
    }
    // A decode result cut short is no decode result.
    if (data->Length < kDecoded || data->Length < remaining || data->Buffer[kSeparator] != wire::GS)
        return wire::status::TransferFailed;

    int status = wire::status::Success;
    // Only a carrier for the fields: it has no link and is neither received nor sent. It ends with
    // this function, so a sink must copy what it wants to keep.
    HTAG_DECODE_RESULT command(cmd::MSGGET, nullptr, nullptr, nullptr);
    command.CID.Copy(data->Buffer + kCodeId, 1);
    command.AID.Copy(data->Buffer + kAimId, kAimIdLength);
    // The length check leaves remaining at 8 or more, so this cannot wrap. A remaining count of 12
    // gives 4 decoded bytes, and 8 gives none.
    command.Data.Copy(data->Buffer + kDecoded, remaining - kDecoded);
    // The fixed layout carries neither parameter, so both are set outright instead of being left
    // at their registered defaults.
    command.HOSTACK = 0;
    command.WCHAR = 0;
    if (Sinks.Message) Sinks.Message->DecodeResultReceived(&status, resultText, &command);
    return status;
}

// Reads the password of a BOTMOD or FLSMOD and advances the matching handshake. If the receive
// fails it returns before the step, leaving this function's part of the state untouched.
int HTAG_COMMAND_DISPATCHER::Mode(const Entry& entry, std::span<char> resultText, HSTRING* data, unsigned remaining)
{
    SizeData(data, remaining);
    const bool boot = entry.path == Path::BootMode;
    StringParameterCommand mode(entry.buildName, wire::param::PASSWORD, Link, Status, Handler);
    if (!mode.Command.ReceiveData(data, resultText, static_cast<int>(remaining), nullptr))
        return wire::status::TransferFailed;

    const unsigned char* payload = nullptr;
    unsigned length = 0;
    const int status = mode.Command.ParseCommandData(data, &payload, &length, false);
    namespace agreed = wire::agreed;
    // The two handshakes are separate. A FLSMOD between two BOTMOD commands leaves the boot state
    // unchanged, and Dispatch then clears it.
    if (boot)
        BootCodeStateValue = ModeStep(BootCodeStateValue, mode.Value, agreed::BootCodeMode, agreed::BootCodeStoreMode,
                                      agreed::BootCodeRetrieveMode);
    else
        FlashImageStateValue = ModeStep(FlashImageStateValue, mode.Value, agreed::FlashImageMode,
                                        agreed::FlashImageStoreMode, agreed::FlashImageRetrieveMode);
    return status;
}

// Offers the command to the calibration handler first, then receives it generically and passes the
// raw bytes to the event sink. The receive is needed even though nothing understands the data, as
// unread bytes would otherwise be left on the link.
int HTAG_COMMAND_DISPATCHER::Unrecognised(std::span<char> resultText, HSTRING* name, HSTRING* data, unsigned count,
                                          std::span<const unsigned char> bytes, unsigned leftover)
{
    int status = wire::status::Success;
    // Takes the full count, name included, unlike the receivers, which take the remaining count.
    if (HandleCalibrationCommand(resultText, &status, name, data, static_cast<int>(count), Link, Status, Handler,
                                 Sinks.Data))
        return status;

    const unsigned remaining = count - wire::tag::NameLength;
    SizeData(data, remaining);
    HTAG_UNRECOGNISED command(*name, Link, Status, Handler);
    HSTRING announcement(kAnnouncementRoom, true);
    if (!command.ReceiveData(data, resultText, static_cast<int>(remaining), &announcement))
        status = wire::status::TransferFailed;

    // The whole command as it came: what the caller had read up to the point
    // where the header reader took over, what that reader took from the link,
    // the announcement and the data.
    HSTRING raw(static_cast<unsigned>(bytes.size()) + HeaderBytes->Length + announcement.Length + data->Length + 1,
                true);
    // Drops the bytes that were still in data after the header, since they are appended from
    // there. With 20 bytes handed over and 12 left, 8 belong to the header. The minimum stops the
    // subtraction from wrapping if leftover is larger than the caller's input.
    const size_t callerPart = bytes.size() - std::min<size_t>(leftover, bytes.size());
    raw.Copy(bytes.data(), static_cast<unsigned>(callerPart));
    raw.Append(HeaderBytes.get());
    raw.Append(&announcement);
    raw.Append(data);
    // The sink sees whether the receive failed, but what it writes to status is dropped: the
    // result is Unrecognised either way.
    if (Sinks.Event) Sinks.Event->UnrecognizedCommand(&status, resultText, name, &raw);

    // Written after the sink has run, so it replaces any text the sink put there.
    WriteResultText(resultText, "%s", kUnrecognised);
    return wire::status::Unrecognised;
}

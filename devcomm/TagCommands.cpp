/*
 * Builds the tagged commands the host sends. Each constructor hands the link, status object and
 * command handler to the HTAG base, then registers the command's parameters by wire name, pairing
 * each name with a member of the object, a starting value, in some cases a range, and whether it
 * is always sent. Begin supplies the name and payload for all but the calibration command, which
 * carries a table instead. Because the base is given addresses of the object's own members, those
 * members must outlive any use of the command through the base.
 */
#include "devcomm/TagCommands.h"

#include "devcomm/WireConstants.h"

namespace {

// Room for payloads that carry data such as files or scripts; the commands with little or no
// payload use the smaller BitStringRoom.
constexpr unsigned ByteStringRoom = 200;
constexpr unsigned BitStringRoom = 40;
constexpr unsigned StringParameterRoom = 20;
// Named values for the last argument of the Add calls, so a registration shows whether the
// parameter goes out every time or may be left out.
constexpr bool Always = true;
constexpr bool NotAlways = false;

// Every class starts the same way: no response required, its name, its payload.
void Begin(HTAG* command, const char* name, HSTRING* payload)
{
    // A null name becomes an empty one, so Copy never sees a null pointer.
    command->Name.Copy(name ? name : "");
    // Only the pointer is kept: the payload stays a member of the derived command, and filling
    // that member fills the command.
    command->Payload = payload;
}

}  // namespace

// Data and FILE are constructed in the initialiser list, before the body passes their addresses
// on.
HTAG_SCRIPT::HTAG_SCRIPT(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    // FILE is always sent, so it starts with a placeholder text rather than empty.
    AddStringParameter(wire::param::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(wire::param::WG, &WG, 0, 0, 9, Always);
    AddNumericParameter(wire::param::DEF, &DEF, 0, 0, 1, Always);
}

// Registers nothing beyond the name and payload; whatever else the command has comes from HTAG.
HTAG_SCRIPT_HANDLE_CREATE::HTAG_SCRIPT_HANDLE_CREATE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                                     HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true)
{
    Begin(this, name, &Data);
}

HTAG_SCRIPT_HANDLE_DELETE::HTAG_SCRIPT_HANDLE_DELETE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                                     HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true)
{
    Begin(this, name, &Data);
}

HTAG_CODE_IMAGE::HTAG_CODE_IMAGE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(wire::param::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(wire::param::CMP, &CMP, 0, 0, 8, Always);
    AddNumericParameter(wire::param::STORE, &STORE, 1, 0, 1, Always);
    // The -1 stands until a caller sets the value; STARTADDRESS, SIZE and CRC are registered
    // without a range, so -1 does not clash with one.
    AddNumericParameter(wire::param::STARTADDRESS, &STARTADDRESS, -1, Always);
    AddNumericParameter(wire::param::SIZE, &SIZE, -1, Always);
    AddNumericParameter(wire::param::BOOTMODEFLASHIMAGE, &BOOTMODEFLASHIMAGE, 0, 0, 1, Always);
    AddNumericParameter(wire::param::CRC, &CRC, -1, Always);
    AddNumericParameter(wire::param::REBOOT, &REBOOT, 0, 0, 1, Always);
    // From here on the flags are optional, unlike the ones above, which go out even at their
    // starting values.
    AddNumericParameter(wire::param::OVERRIDEAPPTYPE, &OVERRIDEAPPTYPE, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::OVERRIDEDEVTYPE, &OVERRIDEDEVTYPE, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::INDICATORS, &INDICATORS, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::STOPAFTERDOWNLOAD, &STOPAFTERDOWNLOAD, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::SAVESERIALNUMBERS, &SAVESERIALNUMBERS, 0, 0, 1, NotAlways);
}

// CMP and STORE have other ranges here than in HTAG_CODE_IMAGE: CMP is 0 to 1 rather than 0 to 8,
// and STORE is 0 to 2 starting at 0 rather than 0 to 1 starting at 1.
HTAG_ENGINE_STORE::HTAG_ENGINE_STORE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(wire::param::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(wire::param::CMP, &CMP, 0, 0, 1, Always);
    AddNumericParameter(wire::param::CRC, &CRC, -1, Always);
    AddNumericParameter(wire::param::STORE, &STORE, 0, 0, 2, Always);
    AddNumericParameter(wire::param::IGNTYP, &IGNTYP, 0, 0, 1, NotAlways);
}

// Its data are rows of a table with four columns, each backed by its own list of strings, so Begin
// is not used and no payload is set here.
HTAG_CALIBRATION::HTAG_CALIBRATION(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), DATE(Records), TIME(Records), CALDATA(Records), DESC(Records),
      Table(40, true, Records)
{
    Name.Copy(name ? name : "");
    DataTable = &Table;
    // Every list gets the same number of empty entries before it becomes a column, so the columns
    // start with equal row counts.
    for (HPOINTER_LIST* list : {&DATE, &TIME, &CALDATA, &DESC})
        list->AddEmpty(Records, StringParameterRoom);
    // The column numbers are kept so that cells can later be addressed without looking up the
    // column by name.
    DATEColumn = Table.AddColumn(wire::param::DATE, &DATE, NotAlways);
    TIMEColumn = Table.AddColumn(wire::param::TIME, &TIME, NotAlways);
    CALDATAColumn = Table.AddColumn(wire::param::CALDATA, &CALDATA, NotAlways);
    DESCColumn = Table.AddColumn(wire::param::DESC, &DESC, NotAlways);
    // The protocol parameter comes from the base; here it is made optional like the columns. The
    // lookup may give null, hence the test.
    if (HTAG_PARAMETER* protocol = MutableParameter(PRow)) protocol->AlwaysSent = false;
}

// WCHAR is the only parameter added here that is always sent. INDREQ starts at 1, whereas in
// HTAG_MENU_COMMAND it starts at 0.
HTAG_DECODE_RESULT::HTAG_DECODE_RESULT(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                       HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), CID(StringParameterRoom, true),
      AID(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(wire::param::CID, &CID, "", NotAlways);
    AddStringParameter(wire::param::AID, &AID, "", NotAlways);
    AddNumericParameter(wire::param::HOSTACK, &HOSTACK, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::WCHAR, &WCHAR, 0, 0, 1, Always);
    AddNumericParameter(wire::param::INDREQ, &INDREQ, 1, 0, 1, NotAlways);
    AddNumericParameter(wire::param::SEQNUM, &SEQNUM, 0, NotAlways);
    AddNumericParameter(wire::param::IMD, &IMD, 0, NotAlways);
    AddNumericParameter(wire::param::GRT, &GRT, 3, NotAlways);
}

// Sets four parameters by name and leaves the others as they were; P and RSPREQ are not registered
// by this class but come from the base. For example (1, true, 0, 7) gives P=1, RSPREQ=1, INDREQ=0,
// SEQNUM=7. INDREQ is registered for 0 to 1. The result is true on every path.
bool HTAG_DECODE_RESULT::PrepareAcknowledge(int protocol, bool responseRequired, int indicatorRequest,
                                            int sequenceNumber)
{
    SetParameter(wire::param::P, protocol);
    SetParameter(wire::param::RSPREQ, responseRequired ? 1 : 0);
    SetParameter(wire::param::INDREQ, indicatorRequest);
    SetParameter(wire::param::SEQNUM, sequenceNumber);
    return true;
}

HTAG_SYSTEM_INFO::HTAG_SYSTEM_INFO(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), MODEL(StringParameterRoom, true),
      SERNUM(StringParameterRoom, true), FPNUM(StringParameterRoom, true), FREV(StringParameterRoom, true),
      E5SER(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    // The upper bound is the largest 32-bit signed integer, so in effect the range only rules out
    // negative values.
    AddNumericParameter(wire::param::WG, &WG, 0, 0, 2147483647, NotAlways);
    AddNumericParameter(wire::param::FC, &FC, 0, 0, 1, NotAlways);
    // These four start at -1, which keeps "not set" distinct from a reported 0; the E5 numbers
    // below start at 0 and do not make that distinction.
    AddNumericParameter(wire::param::BTM, &BTM, -1, NotAlways);
    AddNumericParameter(wire::param::IMGX, &IMGX, -1, NotAlways);
    AddNumericParameter(wire::param::IMGY, &IMGY, -1, NotAlways);
    AddNumericParameter(wire::param::IMGD, &IMGD, -1, NotAlways);
    AddStringParameter(wire::param::MODEL, &MODEL, "", NotAlways);
    AddStringParameter(wire::param::SERNUM, &SERNUM, "", NotAlways);
    AddStringParameter(wire::param::FPNUM, &FPNUM, "", NotAlways);
    AddStringParameter(wire::param::FREV, &FREV, "", NotAlways);
    AddNumericParameter(wire::param::EFAM, &EFAM, 0, NotAlways);
    AddNumericParameter(wire::param::E5MOD, &E5MOD, 0, NotAlways);
    AddNumericParameter(wire::param::E5FREV, &E5FREV, 0, NotAlways);
    AddStringParameter(wire::param::E5SER, &E5SER, "", NotAlways);
}

HTAG_MENU_COMMAND::HTAG_MENU_COMMAND(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true)
{
    Begin(this, name, &Data);
    AddNumericParameter(wire::param::CMDRSPREQ, &CMDRSPREQ, 0, 0, 1, NotAlways);
    AddNumericParameter(wire::param::INDREQ, &INDREQ, 0, 0, 1, NotAlways);
}

// ACTIVITY, PROCESSED and TOTAL are always sent, zeros included; only RFSCAN may be left out.
HTAG_ACTIVITY_STATUS::HTAG_ACTIVITY_STATUS(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                           HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), RFSCAN(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddNumericParameter(wire::param::ACTIVITY, &ACTIVITY, 0, 0, 1, Always);
    AddNumericParameter(wire::param::PROCESSED, &PROCESSED, 0, Always);
    AddNumericParameter(wire::param::TOTAL, &TOTAL, 0, Always);
    AddStringParameter(wire::param::RFSCAN, &RFSCAN, "", NotAlways);
}

HTAG_FILE::HTAG_FILE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(wire::param::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(wire::param::CMP, &CMP, 0, 0, 8, Always);
    // The range does not begin at 0, so the starting value has to be a valid type itself: 9,
    // within 3 to 11.
    AddNumericParameter(wire::param::TYPE, &TYPE, 9, 3, 11, Always);
    AddNumericParameter(wire::param::WG, &WG, 0, 0, 9, Always);
}

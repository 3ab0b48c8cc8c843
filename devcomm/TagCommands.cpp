#include "devcomm/TagCommands.h"

#include "devcomm/WireConstants.h"

namespace p = wire::param;

namespace {

constexpr unsigned ByteStringRoom = 200;
constexpr unsigned BitStringRoom = 40;
constexpr unsigned StringParameterRoom = 20;
constexpr bool Always = true;
constexpr bool NotAlways = false;

// Every class starts the same way: no response required, its name, its payload.
void Begin(HTAG* command, const char* name, HSTRING* payload)
{
    command->Name.Copy(name ? name : "");
    command->Payload = payload;
}

}  // namespace

HTAG_SCRIPT::HTAG_SCRIPT(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(p::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(p::WG, &WG, 0, 0, 9, Always);
    AddNumericParameter(p::DEF, &DEF, 0, 0, 1, Always);
}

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
    AddStringParameter(p::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(p::CMP, &CMP, 0, 0, 8, Always);
    AddNumericParameter(p::STORE, &STORE, 1, 0, 1, Always);
    AddNumericParameter(p::STARTADDRESS, &STARTADDRESS, -1, Always);
    AddNumericParameter(p::SIZE, &SIZE, -1, Always);
    AddNumericParameter(p::BOOTMODEFLASHIMAGE, &BOOTMODEFLASHIMAGE, 0, 0, 1, Always);
    AddNumericParameter(p::CRC, &CRC, -1, Always);
    AddNumericParameter(p::REBOOT, &REBOOT, 0, 0, 1, Always);
    AddNumericParameter(p::OVERRIDEAPPTYPE, &OVERRIDEAPPTYPE, 0, 0, 1, NotAlways);
    AddNumericParameter(p::OVERRIDEDEVTYPE, &OVERRIDEDEVTYPE, 0, 0, 1, NotAlways);
    AddNumericParameter(p::INDICATORS, &INDICATORS, 0, 0, 1, NotAlways);
    AddNumericParameter(p::STOPAFTERDOWNLOAD, &STOPAFTERDOWNLOAD, 0, 0, 1, NotAlways);
    AddNumericParameter(p::SAVESERIALNUMBERS, &SAVESERIALNUMBERS, 0, 0, 1, NotAlways);
}

HTAG_ENGINE_STORE::HTAG_ENGINE_STORE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(p::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(p::CMP, &CMP, 0, 0, 1, Always);
    AddNumericParameter(p::CRC, &CRC, -1, Always);
    AddNumericParameter(p::STORE, &STORE, 0, 0, 2, Always);
    AddNumericParameter(p::IGNTYP, &IGNTYP, 0, 0, 1, NotAlways);
}

HTAG_CALIBRATION::HTAG_CALIBRATION(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), DATE(Records), TIME(Records), CALDATA(Records), DESC(Records),
      Table(40, true, Records)
{
    Name.Copy(name ? name : "");
    DataTable = &Table;
    for (HPOINTER_LIST* list : {&DATE, &TIME, &CALDATA, &DESC})
        list->AddEmpty(Records, StringParameterRoom);
    DATEColumn = Table.AddColumn(p::DATE, &DATE, NotAlways);
    TIMEColumn = Table.AddColumn(p::TIME, &TIME, NotAlways);
    CALDATAColumn = Table.AddColumn(p::CALDATA, &CALDATA, NotAlways);
    DESCColumn = Table.AddColumn(p::DESC, &DESC, NotAlways);
    if (HTAG_PARAMETER* protocol = MutableParameter(PRow)) protocol->AlwaysSent = false;
}

HTAG_DECODE_RESULT::HTAG_DECODE_RESULT(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                       HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), CID(StringParameterRoom, true),
      AID(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(p::CID, &CID, "", NotAlways);
    AddStringParameter(p::AID, &AID, "", NotAlways);
    AddNumericParameter(p::HOSTACK, &HOSTACK, 0, 0, 1, NotAlways);
    AddNumericParameter(p::WCHAR, &WCHAR, 0, 0, 1, Always);
    AddNumericParameter(p::INDREQ, &INDREQ, 1, 0, 1, NotAlways);
    AddNumericParameter(p::SEQNUM, &SEQNUM, 0, NotAlways);
    AddNumericParameter(p::IMD, &IMD, 0, NotAlways);
    AddNumericParameter(p::GRT, &GRT, 3, NotAlways);
}

bool HTAG_DECODE_RESULT::PrepareAcknowledge(int protocol, bool responseRequired, int indicatorRequest,
                                            int sequenceNumber)
{
    SetParameter(p::P, protocol);
    SetParameter(p::RSPREQ, responseRequired ? 1 : 0);
    SetParameter(p::INDREQ, indicatorRequest);
    SetParameter(p::SEQNUM, sequenceNumber);
    return true;
}

HTAG_SYSTEM_INFO::HTAG_SYSTEM_INFO(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), MODEL(StringParameterRoom, true),
      SERNUM(StringParameterRoom, true), FPNUM(StringParameterRoom, true), FREV(StringParameterRoom, true),
      E5SER(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddNumericParameter(p::WG, &WG, 0, 0, 2147483647, NotAlways);
    AddNumericParameter(p::FC, &FC, 0, 0, 1, NotAlways);
    AddNumericParameter(p::BTM, &BTM, -1, NotAlways);
    AddNumericParameter(p::IMGX, &IMGX, -1, NotAlways);
    AddNumericParameter(p::IMGY, &IMGY, -1, NotAlways);
    AddNumericParameter(p::IMGD, &IMGD, -1, NotAlways);
    AddStringParameter(p::MODEL, &MODEL, "", NotAlways);
    AddStringParameter(p::SERNUM, &SERNUM, "", NotAlways);
    AddStringParameter(p::FPNUM, &FPNUM, "", NotAlways);
    AddStringParameter(p::FREV, &FREV, "", NotAlways);
    AddNumericParameter(p::EFAM, &EFAM, 0, NotAlways);
    AddNumericParameter(p::E5MOD, &E5MOD, 0, NotAlways);
    AddNumericParameter(p::E5FREV, &E5FREV, 0, NotAlways);
    AddStringParameter(p::E5SER, &E5SER, "", NotAlways);
}

HTAG_MENU_COMMAND::HTAG_MENU_COMMAND(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true)
{
    Begin(this, name, &Data);
    AddNumericParameter(p::CMDRSPREQ, &CMDRSPREQ, 0, 0, 1, NotAlways);
    AddNumericParameter(p::INDREQ, &INDREQ, 0, 0, 1, NotAlways);
}

HTAG_ACTIVITY_STATUS::HTAG_ACTIVITY_STATUS(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                                           HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(BitStringRoom, true), RFSCAN(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddNumericParameter(p::ACTIVITY, &ACTIVITY, 0, 0, 1, Always);
    AddNumericParameter(p::PROCESSED, &PROCESSED, 0, Always);
    AddNumericParameter(p::TOTAL, &TOTAL, 0, Always);
    AddStringParameter(p::RFSCAN, &RFSCAN, "", NotAlways);
}

HTAG_FILE::HTAG_FILE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Data(ByteStringRoom, true), FILE(StringParameterRoom, true)
{
    Begin(this, name, &Data);
    AddStringParameter(p::FILE, &FILE, "UNKNOWN", Always);
    AddNumericParameter(p::CMP, &CMP, 0, 0, 8, Always);
    AddNumericParameter(p::TYPE, &TYPE, 9, 3, 11, Always);
    AddNumericParameter(p::WG, &WG, 0, 0, 9, Always);
}

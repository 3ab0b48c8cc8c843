// The concrete tagged commands, one class per family. Each is an HTAG with its
// own payload string and parameters, registered after the seven standard rows
// in the order written here, which is also the order they go on the wire.
// None overrides a class hook. A parameter's field takes its default when the
// constructor registers it, so the defaults stand there alone.
#pragma once

#include "devcomm/HPointerList.h"
#include "devcomm/HTag.h"
#include "devcomm/HTagDataTable.h"
#include "strings/HBitString.h"

// KSLSMS, KSLRMS, KSLLMS, KSLSES, KSLRES, KSLLES
class HTAG_SCRIPT : public HTAG {
public:
    HTAG_SCRIPT(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int WG{};
    int DEF{};
};

// KSLSHC
class HTAG_SCRIPT_HANDLE_CREATE : public HTAG {
public:
    HTAG_SCRIPT_HANDLE_CREATE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
};

// KSLSHD
class HTAG_SCRIPT_HANDLE_DELETE : public HTAG {
public:
    HTAG_SCRIPT_HANDLE_DELETE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
};

// APPCOD, APPSTO, APPRET, BOTCOD, BOTSTO, BOTRET, FLSSTO, FLSRET
class HTAG_CODE_IMAGE : public HTAG {
public:
    HTAG_CODE_IMAGE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP{};
    int STORE{};
    int STARTADDRESS{};
    int SIZE{};
    int BOOTMODEFLASHIMAGE{};
    int CRC{};
    int REBOOT{};
    int OVERRIDEAPPTYPE{};
    int OVERRIDEDEVTYPE{};
    int INDICATORS{};
    int STOPAFTERDOWNLOAD{};
    int SAVESERIALNUMBERS{};
};

// ENGSTO
class HTAG_ENGINE_STORE : public HTAG {
public:
    HTAG_ENGINE_STORE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP{};
    int CRC{};
    int STORE{};
    int IGNTYP{};
};

// VRFCAL, VRFCLX: eight calibration records in a tagged data table. The
// command carries no protocol announcement, so it is received as P 2.
class HTAG_CALIBRATION : public HTAG {
public:
    static constexpr int Records = 8;

    HTAG_CALIBRATION(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HPOINTER_LIST DATE;
    HPOINTER_LIST TIME;
    HPOINTER_LIST CALDATA;
    HPOINTER_LIST DESC;
    int DATEColumn = -1;
    int TIMEColumn = -1;
    int CALDATAColumn = -1;
    int DESCColumn = -1;
    HTAG_DATA_TABLE Table;
};

// MSGGET, DECRES, DECACK
class HTAG_DECODE_RESULT : public HTAG {
public:
    HTAG_DECODE_RESULT(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    // Sets the parameters of the DECACK answer to a decode result.
    bool PrepareAcknowledge(int protocol, bool responseRequired, int indicatorRequest, int sequenceNumber);
    HBITSTRING Data;
    HSTRING CID;
    HSTRING AID;
    int HOSTACK{};
    int WCHAR{};
    int INDREQ{};
    int SEQNUM{};
    int IMD{};
    int GRT{};
};

// GETSYS, SYSINF
class HTAG_SYSTEM_INFO : public HTAG {
public:
    HTAG_SYSTEM_INFO(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int WG{};
    int FC{};
    int BTM{};
    int IMGX{};
    int IMGY{};
    int IMGD{};
    HSTRING MODEL;
    HSTRING SERNUM;
    HSTRING FPNUM;
    HSTRING FREV;
    int EFAM{};
    int E5MOD{};
    int E5FREV{};
    HSTRING E5SER;
};

// MNUCMD, MNURSP, NMNCMD, NMNRSP
class HTAG_MENU_COMMAND : public HTAG {
public:
    HTAG_MENU_COMMAND(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int CMDRSPREQ{};
    int INDREQ{};
};

// ACTSTA
class HTAG_ACTIVITY_STATUS : public HTAG {
public:
    HTAG_ACTIVITY_STATUS(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int ACTIVITY{};
    int PROCESSED{};
    int TOTAL{};
    HSTRING RFSCAN;
};

// FILSTO, FILRET
class HTAG_FILE : public HTAG {
public:
    HTAG_FILE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP{};
    int TYPE{};
    int WG{};
};

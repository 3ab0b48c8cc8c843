// The concrete tagged commands, one class per family. Each is an HTAG with its
// own payload string and parameters, registered after the seven standard rows
// in the order written here, which is also the order they go on the wire.
// None overrides a class hook.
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
    int WG = 0;
    int DEF = 0;
};

// KSLSHC
class HTAG_SCRIPT_HANDLE_CREATE : public HTAG {
public:
    HTAG_SCRIPT_HANDLE_CREATE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                              HCOMMAND_HANDLER* handler);
    HSTRING Data;
};

// KSLSHD
class HTAG_SCRIPT_HANDLE_DELETE : public HTAG {
public:
    HTAG_SCRIPT_HANDLE_DELETE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                              HCOMMAND_HANDLER* handler);
    HSTRING Data;
};

// APPCOD, APPSTO, APPRET, BOTCOD, BOTSTO, BOTRET, FLSSTO, FLSRET
class HTAG_CODE_IMAGE : public HTAG {
public:
    HTAG_CODE_IMAGE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                    HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP = 0;
    int STORE = 1;
    int STARTADDRESS = -1;
    int SIZE = -1;
    int BOOTMODEFLASHIMAGE = 0;
    int CRC = -1;
    int REBOOT = 0;
    int OVERRIDEAPPTYPE = 0;
    int OVERRIDEDEVTYPE = 0;
    int INDICATORS = 0;
    int STOPAFTERDOWNLOAD = 0;
    int SAVESERIALNUMBERS = 0;
};

// ENGSTO
class HTAG_ENGINE_STORE : public HTAG {
public:
    HTAG_ENGINE_STORE(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                      HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP = 0;
    int CRC = -1;
    int STORE = 0;
    int IGNTYP = 0;
};

// VRFCAL, VRFCLX: eight calibration records in a tagged data table. The
// command carries no protocol announcement, so it is received as P 2.
class HTAG_CALIBRATION : public HTAG {
public:
    static constexpr int Records = 8;

    HTAG_CALIBRATION(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                     HCOMMAND_HANDLER* handler);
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
    HTAG_DECODE_RESULT(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                       HCOMMAND_HANDLER* handler);
    // Sets the parameters of the DECACK answer to a decode result.
    bool PrepareAcknowledge(int protocol, bool responseRequired, int indicatorRequest,
                            int sequenceNumber);
    HBITSTRING Data;
    HSTRING CID;
    HSTRING AID;
    int HOSTACK = 0;
    int WCHAR = 0;
    int INDREQ = 1;
    int SEQNUM = 0;
    int IMD = 0;
    int GRT = 3;
};

// GETSYS, SYSINF
class HTAG_SYSTEM_INFO : public HTAG {
public:
    HTAG_SYSTEM_INFO(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                     HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int WG = 0;
    int FC = 0;
    int BTM = -1;
    int IMGX = -1;
    int IMGY = -1;
    int IMGD = -1;
    HSTRING MODEL;
    HSTRING SERNUM;
    HSTRING FPNUM;
    HSTRING FREV;
    int EFAM = 0;
    int E5MOD = 0;
    int E5FREV = 0;
    HSTRING E5SER;
};

// MNUCMD, MNURSP, NMNCMD, NMNRSP
class HTAG_MENU_COMMAND : public HTAG {
public:
    HTAG_MENU_COMMAND(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                      HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int CMDRSPREQ = 0;
    int INDREQ = 0;
};

// ACTSTA
class HTAG_ACTIVITY_STATUS : public HTAG {
public:
    HTAG_ACTIVITY_STATUS(const char* name, HCOMM* link, HTRANSFER_STATUS* status,
                         HCOMMAND_HANDLER* handler);
    HBITSTRING Data;
    int ACTIVITY = 0;
    int PROCESSED = 0;
    int TOTAL = 0;
    HSTRING RFSCAN;
};

// FILSTO, FILRET
class HTAG_FILE : public HTAG {
public:
    HTAG_FILE(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    HSTRING Data;
    HSTRING FILE;
    int CMP = 0;
    int TYPE = 9;
    int WG = 0;
};

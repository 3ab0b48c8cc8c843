/*
 * Asks the base over the menu exchange how many tables it has, and selects one by command or only
 * in m_nCurrentTable.
 */
#include "device/RFBaseDevice.h"

#include "device/SerComm.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFBaseDevice, CRFDevice, 0)

namespace {

constexpr DWORD kTableReplyMs = 1000;
constexpr DWORD kPurgeMs = 50;

}  // namespace

CRFBaseDevice::CRFBaseDevice() = default;
CRFBaseDevice::~CRFBaseDevice() = default;

int CRFBaseDevice::ReadTableCount(BOOL useDefault) {
    if (useDefault) return kDefaultTableCount;
    // Clears leftover input first, so that it is not read as the answer to the query.
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    CString reply;
    if (!SendMenuCommand("curtbl*.", reply, kTableReplyMs)) return kDefaultTableCount;
    // The model holds at most nine tables, whatever range the base gives.
    return TableCountFromReply(reply);
}

BOOL CRFBaseDevice::SelectTable(int table, BOOL rememberOnly) {
    // Table 3 sends "CURTBL3."; with rememberOnly nothing is sent and only the member changes.
    if (!rememberOnly) {
        CString command, reply;
        command.Format("CURTBL%d.", table);
        SendMenuCommand(command, reply, kTableReplyMs);
    }
    m_nCurrentTable = table;
    return TRUE;
}

BOOL CRFBaseDevice::HasSeveralTables() { return TRUE; }

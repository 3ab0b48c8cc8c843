#include "device/kinds/RFBaseDevice.h"

#include "devcomm/WireConstants.h"
#include "device/port/SerComm.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFBaseDevice, CRFDevice, 0)

namespace {

constexpr DWORD kTableReplyMs = 1000;
constexpr DWORD kPurgeMs = 50;

}  // namespace

CRFBaseDevice::CRFBaseDevice() = default;
CRFBaseDevice::~CRFBaseDevice() = default;

int CRFBaseDevice::ReadTableCount(BOOL useDefault)
{
    m_nTableCount = kDefaultTableCount;
    if (useDefault) return m_nTableCount;
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    CString reply;
    // The model holds at most nine tables, whatever range the base gives.
    if (SendMenuCommand("curtbl*.", reply, kTableReplyMs)) m_nTableCount = TableCountFromReply(reply);
    return m_nTableCount;
}

BOOL CRFBaseDevice::SelectTable(int table, BOOL rememberOnly)
{
    if (!rememberOnly) {
        CString command, reply;
        command.Format(wire::menu::CurrentTableFormat, table);
        SendMenuCommand(command, reply, kTableReplyMs);
    }
    m_nCurrentTable = table;
    return TRUE;
}

BOOL CRFBaseDevice::HasSeveralTables() { return TRUE; }

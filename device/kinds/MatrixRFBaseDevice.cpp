/*
 * Reads the device's table count and switches its current table by menu commands, keeping both
 * numbers in the object.
 */
#include "device/kinds/MatrixRFBaseDevice.h"

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/port/SerComm.h"
#include "strings/HString.h"

ORV_IMPLEMENT_SERIAL_CLASS(CMatrixRFBaseDevice, CMatrixDevice, 0)

namespace {

constexpr unsigned kPurgeMs = 50;
constexpr DWORD kTableRangeReplyMs = 1000;

}  // namespace

int CMatrixRFBaseDevice::ReadTableCount(BOOL useDefault)
{
    // Stored first, so the default stands when the exchange below fails.
    m_nTableCount = kDefaultTableCount;
    if (useDefault) return m_nTableCount;
    // Bytes left from earlier traffic could otherwise be taken for the reply.
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    CString reply;
    if (SendMenuCommand("curtbl*.", reply, kTableRangeReplyMs)) m_nTableCount = TableCountFromReply(reply);
    return m_nTableCount;
}

BOOL CMatrixRFBaseDevice::SelectTable(int table, BOOL rememberOnly)
{
    // With rememberOnly the number is noted and nothing is sent.
    if (!rememberOnly) {
        CString command;
        command.Format(wire::menu::CurrentTableFormat, table);
        HSTRING reply;
        GetCommandHandler()->SendMenuCommand(command, &reply);
    }
    m_nCurrentTable = table;
    return TRUE;
}

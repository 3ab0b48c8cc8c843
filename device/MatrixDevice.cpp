/*
 * Switches the device's menu updates through the inherited menu exchange and answers the defaults
 * request by delegating to one of two base versions.
 */
#include "device/MatrixDevice.h"

#include "devcomm/DeviceCommandHandler.h"

ORV_IMPLEMENT_SERIAL_CLASS(CMatrixDevice, CDevice, 0)

namespace {

constexpr DWORD kMenuUpdateReplyMs = 1000;

}  // namespace

void CMatrixDevice::SendMenuUpdateOff() {
    CString reply;
    SendMenuCommand("MNUUPD0!", reply, kMenuUpdateReplyMs);
}

void CMatrixDevice::SendMenuUpdateOn() {
    CString reply;
    SendMenuCommand("MNUUPD1!", reply, kMenuUpdateReplyMs);
}

void CMatrixDevice::GetDefaultsText(CString* out) {
    // A linear product settles the test at once; for others m_pCommandHandler is dereferenced, so
    // it must be set.
    const bool tildeForm = m_DeviceName.IsLinear() || (m_pCommandHandler->SupportsMatrixCommands(false) &&
                                                        !m_pCommandHandler->SupportsAztecSymbols(false));
    if (tildeForm)
        CDevice::GetDefaultsText(out);
    else
        CImageDevice::GetDefaultsText(out);
}

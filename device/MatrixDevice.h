#pragma once
// The 2-D matrix imager. It speaks the image device's whole-picture transfers,
// turns the device's menu updates on and off, chooses its defaults command by
// what the product is, and loads binary firmware and boot-code images through
// the command handler's downloads instead of flashing Intel-hex records.
//
// Its runtime class declares CDevice as its base, as the product table expects:
// a kind-of test for CImageDevice answers false although the C++ class derives
// from it.
#include "device/ImageDevice.h"

class CMatrixDevice : public CImageDevice {
    ORV_DECLARE_RUNTIME_CLASS(CMatrixDevice)

public:
    // Dynamic creation: every sink of the command handler null.
    CMatrixDevice() = default;

    // "MNUUPD0!" and "MNUUPD1!" over the object's own menu exchange; the reply
    // is not looked at.
    void SendMenuUpdateOff() override;
    void SendMenuUpdateOn() override;
    // The tilde form for a product the data file marks linear, or for a device
    // with matrix commands and no Aztec symbols (the handler's cached answers);
    // otherwise the image device's.
    void GetDefaultsText(CString* out) override;
};

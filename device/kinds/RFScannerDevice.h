#pragma once
// The cordless scanner: a radio device whose firmware flash keeps its radio
// country code. The scanner joins its base again only while the user holds the
// trigger, so each search after the flash is preceded by that request.
#include "device/kinds/RFDevice.h"

class CRFScannerDevice : public CRFDevice {
    ORV_DECLARE_RUNTIME_CLASS(CRFScannerDevice)

public:
    static constexpr const char* kHoldTriggerText =
        "A connection to the device is going to occur. Press and hold the trigger during this phase to enable "
        "the device to connect";

    CRFScannerDevice();
    ~CRFScannerDevice() override;

    // Reads "RADCOD", flashes path with the device object's flash, searches for
    // the scanner (up to three times, asking for the trigger each time) and
    // writes the code back after the unlock command. The flash's own result and
    // message stand unless a step of this one fails, whose text then replaces it.
    BOOL FlashFirmwareFile(CString path, CString& message) override;
};

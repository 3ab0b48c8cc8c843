#pragma once
// The mask loader of the matrix imagers: a plain device object whose firmware
// files are accepted by the device object's rule or, failing that, by the mask
// table of the connected loader's revision (FamilyCompatibility.h).
#include "device/object/Device.h"

class CKestrelMaskDevice : public CDevice {
    ORV_DECLARE_RUNTIME_CLASS(CKestrelMaskDevice)

public:
    CKestrelMaskDevice() = default;

    BOOL IsCompatible(CDeviceName* other) override;
};

#include "device/kinds/RFScannerDevice.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFScannerDevice, CRFDevice, 0)

CRFScannerDevice::CRFScannerDevice() = default;
CRFScannerDevice::~CRFScannerDevice() = default;

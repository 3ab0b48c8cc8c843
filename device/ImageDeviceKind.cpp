// The device object's operations as the image kinds (the imager, the matrix
// imager and its base) replace them.
#include "device/ImageDevice.h"

void CImageDevice::GetDefaultsText(CString* out) { *out = "DEFALT;"; }

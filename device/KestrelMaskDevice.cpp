/*
 * Ties CKestrelMaskDevice into runtime-class serialization with CDevice as its base.
 */
#include "device/KestrelMaskDevice.h"

ORV_IMPLEMENT_SERIAL_CLASS(CKestrelMaskDevice, CDevice, 0)

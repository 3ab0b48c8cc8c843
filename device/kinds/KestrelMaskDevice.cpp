/*
 * Only widens the base's compatibility answer: the mask table is consulted just when CDevice has
 * refused.
 */
#include "device/kinds/KestrelMaskDevice.h"

#include "device/kinds/FamilyCompatibility.h"

ORV_IMPLEMENT_SERIAL_CLASS(CKestrelMaskDevice, CDevice, 0)

BOOL CKestrelMaskDevice::IsCompatible(CDeviceName* other)
{
    if (CDevice::IsCompatible(other)) return TRUE;
    return MaskLoaderAccepts(MaskLoaderMasks(), m_DeviceName.m_Revision, other->m_BaseNumber);
}

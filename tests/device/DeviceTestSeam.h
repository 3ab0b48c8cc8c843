#pragma once
// The device object's running transfer as its tests see it: the step window it
// drives and its progress counts, which no operation reports. The object names
// this struct its friend; nothing in the product uses it.
#include "device/object/Device.h"

struct DeviceTestSeam {
    static IStepWindow*& StepWindow(CDevice& device) { return device.m_pStepWindow; }
    static IStepWindow* StepWindow(const CDevice& device) { return device.m_pStepWindow; }
    static unsigned& ProgressPosition(CDevice& device) { return device.m_nProgressPosition; }
    static unsigned& ProgressTotal(CDevice& device) { return device.m_nProgressTotal; }
};

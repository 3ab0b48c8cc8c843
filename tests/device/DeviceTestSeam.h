#pragma once
// The device object as its tests see it. The object names DeviceTestSeam its
// friend; nothing in the product uses it.
//
// The running transfer: the step window it drives and its progress counts,
// which no operation reports. The state: a test declares Exposed<CImageDevice>
// for CImageDevice and reads or sets the fields the operations leave.
#include "device/object/Device.h"

struct DeviceTestSeam {
    static IStepWindow*& StepWindow(CDevice& device) { return device.m_pStepWindow; }
    static IStepWindow* StepWindow(const CDevice& device) { return device.m_pStepWindow; }
    static unsigned& ProgressPosition(CDevice& device) { return device.m_nProgressPosition; }
    static unsigned& ProgressTotal(CDevice& device) { return device.m_nProgressTotal; }
    // The identity and status code of an object that a test holds by its base.
    static CDeviceName& DeviceName(CDevice& device) { return device.m_DeviceName; }
    static int& DeviceStatusCode(CDevice& device) { return device.m_nDeviceStatusCode; }
    // Any field of such an object, by the name Exposed gives it:
    // Field(device, &Exposed<CDevice>::m_bCIDNEW).
    template <class Value>
    static const Value& Field(const CDevice& device, Value CDevice::*field)
    {
        return device.*field;
    }

    template <class Kind>
    struct Exposed : Kind {
        using Kind::Kind;
        using Kind::m_bCIDNEW;
        using Kind::m_bPreSufBlocks;
        using Kind::m_bUsesCts;
        using Kind::m_DataFormatAux;
        using Kind::m_DataFormatLists;
        using Kind::m_DeviceName;
        using Kind::m_nCurrentTable;
        using Kind::m_nDeviceStatusCode;
        using Kind::m_nLoaderAnswerWaitMs;
        using Kind::m_nStatusRecheckWaitMs;
        using Kind::m_nStatusReplyWaitMs;
        using Kind::m_nTableCount;
        using Kind::m_PreSufAux;
        using Kind::m_PreSufLists;
        using Kind::m_Settings;
        using Kind::m_SymbologyCodes;
        using Kind::m_SymbologyNames;
        using Kind::m_TerminalNames;
        using Kind::m_TerminalNumbers;
        using Kind::m_WakeupByteText;
    };
};

template <class Kind>
using Exposed = DeviceTestSeam::Exposed<Kind>;

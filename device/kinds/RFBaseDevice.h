#pragma once
// The radio base station: a radio device with several settings tables (one per
// group of cordless scanners), selected with "CURTBL<n>.", whose firmware flash
// keeps its Base ID and radio country code. After a load the base restarts at
// 38400,N,8,1 with its identity cleared; the flash waits for it, re-opens the
// port there and searches for it before writing the identity back.
#include "device/kinds/RFDevice.h"

class CRFBaseDevice : public CRFDevice {
    ORV_DECLARE_RUNTIME_CLASS(CRFBaseDevice)

public:
    // Tables the base holds when it does not say.
    static constexpr int kDefaultTableCount = 9;
    static constexpr int kResetPauses = 10;
    static constexpr int kResetPauseMs = 500;

    CRFBaseDevice();
    ~CRFBaseDevice() override;

    // The table count, now also the object's: kDefaultTableCount when
    // useDefault or when "curtbl*." gets no answer; else the range the device
    // gives, maximum - minimum + 1 (within 1 .. 9).
    int ReadTableCount(BOOL useDefault) override;
    // rememberOnly: only the current table changes. Otherwise "CURTBL<table>."
    // first, whatever the device answers. Always TRUE.
    BOOL SelectTable(int table, BOOL rememberOnly) override;
    BOOL HasSeveralTables() override;

    // Reads "BASEID" and "RADCOD", flashes path with the device object's flash,
    // waits five seconds for the base to restart, re-opens the port at
    // 38400,N,8,1, searches for the base (up to three times) and writes both
    // back, each after the unlock command. The pause, search and write-back run
    // even when the flash itself failed. The flash's result and message stand
    // unless a step of this one fails.
    BOOL FlashFirmwareFile(CString path, CString& message) override;
};

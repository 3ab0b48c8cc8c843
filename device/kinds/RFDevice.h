#pragma once
// The cordless kinds' common device object: a scanner that talks to its base
// station by radio, and the base station on the serial port. Both keep a radio
// identity ("RADCOD", and on the base "BASEID") that the device takes only
// right after the unlock command, so the configuration writer holds those two
// back and writes each last, after its unlock. The auxiliary port's settings
// take the place of the serial ones.
//
// Sources: RFDevice.cpp (classes, texts, lock release, firmware selection),
// RFDeviceWrite.cpp (the writer and the auxiliary split), RFDeviceFlash.cpp (the
// steps that the flashes of the two kinds, which keep the identity across a
// firmware load, share).
#include <functional>

#include "device/object/Device.h"

class IStepWindow;

class CRFDevice : public CDevice {
    ORV_DECLARE_RUNTIME_CLASS(CRFDevice)

public:
    static constexpr const char* kAbortText = "Aborting write, communication problem.";

    // Dynamic creation: every sink null.
    CRFDevice();
    CRFDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
              HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink, HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink,
              HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink);
    ~CRFDevice() override;

    // Writes configuration one setting per menu command (no purge, no menu-beep
    // switches), then "RADCOD" and "BASEID", each after the unlock command, then
    // the block commands, the auxiliary-port settings with a new search for the
    // device, and the terminal setting. The second setting command without an
    // answer shows kAbortText and ends the write there: nothing more is sent, and
    // the answers so far are still sorted into the three lists. The report (may
    // be null) drives a bar over the configuration's characters.
    BOOL WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags, CStringArray* otherTags,
                       IOperationReport* report) override;
    // Takes out the first "TERMID", "AUXBDR", "AUXPAR", "AUXSTP" and "AUXLEN"
    // settings: "TERMID" with "." into terminalCommand, the others each with ";"
    // into serialCommands in that order, decoded into the port parameters
    // (AUXBDR by the baud code table, AUXPAR 0-4 as N E O M S, the other two
    // decimal; a value outside leaves its parameter). Tags match at the start of
    // a setting only. TRUE when any was found.
    BOOL SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand, int* baudRate,
                             char* parity, int* dataBits, int* stopBits) override;
    // The device object's own firmware selection and flash (not a kind's):
    // compression 0, to flash, no wait for storage.
    using CDevice::SelectAndFlashFirmware;
    virtual BOOL SelectAndFlashFirmware(CString& message);
    // Lowers the received-data lock by one (never below 0); the arguments are
    // not used.
    BOOL ReleaseReceiveLock(CString text, int value);

    // "~DEFALT." 0x82 "~GRPSEL<table>." 0x82 for the current table.
    void GetDefaultsText(CString* out) override;
    // "~BASEID<value>." 0x82 "~REMOVE." 0x82, the value being the current
    // table's value of the model's "BASEID" setting (none without one).
    void GetUnlinkText(CString* out) override;

protected:
    // The start of a flash's failure text when the device did not answer again.
    static constexpr const char* kNoConnectionText = "Unable to connect after flash completed. \n";
    // The identity query of a flash: tag + "?." answered with the tag, a value
    // and ACK. command gets the write-back, tag + value + "."; FALSE for no
    // answer, a refusal (NAK, ENQ) or another setting's answer.
    BOOL ReadRadioIdentity(const char* tag, CString& command);
    // The unlock command, then command; TRUE only when the device answered it
    // with ACK.
    BOOL WriteRadioIdentity(const CString& command);
    // The step window of a flash, titled for path, with these step labels.
    static void PrepareFlashWindow(IStepWindow& window, const CString& path, const char* const* labels, int count);
    // The search for the device after a flash, at most three times; before
    // runs ahead of each attempt. 2 once it answered, 0 when it did not; 1 when
    // the user stopped the search with ESC: the port is then at ownSettings,
    // the line the device restarts on, where the identity can still be written
    // back.
    int ReconnectAfterFlash(IStepWindow& window, int step, const CString& ownSettings, CString& settings,
                            const std::function<void()>& before);
    // The end of a flash whose search was stopped: the identity commands
    // written back at the device's own line (TRUE), or message naming the menu
    // commands that restore what (the identity's name) once the device is
    // connected again.
    BOOL WriteBackAfterStop(const CStringArray& commands, const char* what, CString& message);
};

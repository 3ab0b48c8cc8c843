#pragma once
// The connected device as the program sees it, and the base of the device class
// family. It is the host side of the device communication library: the serial
// link (HCOMM) over the application's CSerComm, the progress and waiting channel
// (HTRANSFER_STATUS) with its step progress windows, and it owns the
// library's command handler, built over those two and its data sink. It keeps the device's identity, wake-up byte,
// status code and CTS choice, and the settings model that its archive stores.
//
// The received-data lock: while the library's counter is above 0 the serial
// monitor stays paused and marked held, so the application's reader of
// unsolicited input never competes with an exchange for the same bytes.
//
// Sources: Device.cpp (construction, archive), DeviceLink.cpp (HCOMM),
// DeviceTransferStatus.cpp (HTRANSFER_STATUS), DeviceMenuTransport.cpp (the
// object's own menu-command exchange), DeviceConnect.cpp (finding the device's
// rate and framing, the loader's flash link), DevicePresence.cpp (presence
// check, identification, revision, compatibility), DeviceFirmwareLoad.cpp and
// DeviceHexFlash.cpp (loading and flashing), and for the settings model
// DeviceSettingsRead.cpp, DeviceSettingsWrite.cpp, DeviceSettingsBlocks.cpp and
// DeviceSettingLists.cpp over the entries and tables of device/settings/.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devcomm/Callbacks.h"
#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"
#include "device/data/DeviceName.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/Types.h"

class CArchive;
class CFormatKeyEntry;
class CDeviceSetting;
class CHexImage;
class CSerComm;
class HDEVICE_COMMAND_HANDLER;
class IOperationReport;
class IStepWindow;
struct DeviceFraming;
struct SerCommSettingsText;

// The data callbacks (HREADER_DATA_SINK) keep their do-nothing defaults.
class CDevice : public CObject, public HCOMM, public HTRANSFER_STATUS, public HREADER_DATA_SINK {
    ORV_DECLARE_RUNTIME_CLASS(CDevice)

public:
    static constexpr DWORD kArchiveVersion = 32;
    static constexpr int kSettingsTables = 9;
    static constexpr const char* kIncompatibleFile = "The file to be loaded is not compatible with this version.";
    // The longest reply the menu transport collects, far above any real settings
    // table (6,400 settings make about 90 KB); a device that keeps talking past it
    // ends the exchange as a failure.
    static constexpr unsigned kMaxMenuReply = 1u << 20;
    // What a failed menu exchange keeps of its reply.
    static constexpr int kFailedReplyKept = 450;

    // Dynamic creation: every sink of the command handler null.
    CDevice();
    // The six sinks go unchanged to the command handler, which gets this
    // object's HCOMM, HTRANSFER_STATUS and HREADER_DATA_SINK before them. None
    // is owned; any may be null.
    CDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
            HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink, HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink,
            HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink);
    // The list entries first, the command handler last.
    ~CDevice() override;
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // The archive of the device configuration, version 32. Loading anything but
    // version 32 shows kIncompatibleFile and changes nothing; a count that the
    // bytes left cannot hold throws CArchiveException(badFormat), also leaving the
    // object as it was.
    void Serialize(CArchive& archive) override;

    int GetTableCount() const { return m_nTableCount; }
    int GetCurrentTable() const { return m_nCurrentTable; }

    // The serial link (HCOMM). Without a port every operation fails (FALSE or 0).
    void ZeroElapsedTime() override;
    unsigned int ElapsedTime() override;
    bool FlushReadBuffer() override;
    // Drops what is waiting and what follows it until the line has been quiet for
    // quietMs (at most a few seconds): a message the caller has already read into
    // is dropped whole, not left for the next reader to take as half a one.
    bool FlushReadBuffer(int quietMs) override;
    using HCOMM::Read;
    // Always true with a port; the caller looks at the length.
    bool Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs) override;
    bool ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs) override;
    using HCOMM::Write;
    // With waitUntilSent, waits for the output queue to empty, at most the port's
    // write time-out for those bytes and not past ESC. True whatever was written.
    bool Write(HSTRING* data, int offset, int length, bool waitUntilSent) override;
    bool IsPortAssigned() override;
    bool FlushWriteBuffer() override;
    unsigned int BytesInWriteBuffer() override;
    void HCommSleep(unsigned int ms) override;
    bool SwitchTo8BitTransferMode() override;
    bool RevertFrom8BitTransferMode() override;

    // Progress, waiting and detection (HTRANSFER_STATUS); the windows and texts
    // follow ActivityCode.
    using HTRANSFER_STATUS::PrepareDownloadStatus;
    void PrepareDownloadStatus(HWSTRING* title) override;
    void UpdateDownloadStatus(HWSTRING* text) override;
    void CloseDownloadStatus() override;
    using HTRANSFER_STATUS::MayContinue;
    bool MayContinue(unsigned int done, unsigned int total, bool pollOnly) override;
    void DownloadStep(int step) override;
    void WaitingForResponse() override;
    void FinishedWaitingForResponse() override;
    using HTRANSFER_STATUS::SetProgressLevel;
    void SetProgressLevel(int level, int maximum) override;
    void ReceivedDataLockSemaphoreWasChanged() override;
    // Posts one WM_DEVICE_DETECTED (both parameters 0) to the main window.
    void DeviceDetected() override;

    // The object's own menu exchange, straight on the serial port: SYN 'M' CR and
    // the command, then the reply until a status byte (ACK, NAK, ENQ) stands
    // before a final ".", "&" or "!". The limit grows by 50 ms for every chunk
    // that arrives. On failure the reply keeps at most its first 450 characters.
    BOOL SendMenuCommand(CString command, CString& reply, DWORD timeoutMs);
    // The same exchange while the device may be sending data of its own (scans):
    // the answer is the command's echo, in either case, up to the end that
    // completes it, wherever it lies among what arrives. What is neither the
    // answer nor a late reply goes to otherInput, and on failure that is all of it.
    BOOL SendMenuCommand(CString command, CString& answer, DWORD timeoutMs,
                         const std::function<void(const CString&)>& otherInput);
    // Writes the frame and reads nothing; FALSE only without a port.
    BOOL SendMenuCommandNoReply(CString command);

    // The terminal list (DeviceSettingLists.cpp): filled from the settings table's
    // row for "TERMID"; without such a row it stays as it was.
    void ReadTerminalGroups(CDataFileReader* settingsTable);
    CString TerminalNameFromId(CString id);
    CString TerminalIdFromName(CString name);

    // Prefixes, suffixes and data formats (DeviceSettingsBlocks.cpp, over
    // PreSufEntry.h, FormatKeyEntry.h and BlockCommands.h). The reading empties
    // its lists, then fills them from the block settings of every table ("PREBK2",
    // "SUFBK2", "DFMBK3") and from table 0 for the auxiliary port ("AXPBK2",
    // "AXSBK2", "AXDBK3"). A malformed block value adds none of its entries and
    // makes the result FALSE; the other values are still read.
    virtual BOOL ReadPrefixSuffix();
    virtual BOOL ReadDataFormat();
    // One block value, appended to the list of table or, for the auxiliary
    // port's tags, to the further list.
    BOOL ParsePrefixSuffixBlock(CString value, int table, CString tag);
    BOOL ParseDataFormatBlock(CString value, int table, CString tag);
    // The display form of the commands at the front of commands, which loses
    // them and their end mark; a text without one, or a malformed one, is
    // converted as far as it goes and commands is left empty.
    CString FormatCommandsToText(CString& commands);
    // The block commands that write the current table's entries and the
    // auxiliary port's back, then the enable settings, appended to commands.
    // FALSE, with nothing appended, when a prefix or suffix is too long for one.
    BOOL BuildPrefixSuffixCommands(CStringArray* commands);
    void BuildDataFormatCommands(CStringArray* commands);
    CString FormatTextToCommands(CFormatKeyEntry* entry);

    // Intel-hex flashing (DeviceHexFlash.cpp). The converted records, one at
    // a time with WriteByte, each answered by ACK or 0xFE within 6 s; after three
    // sends without one the user chooses Retry (three more) or Cancel (FALSE,
    // message = failurePrefix + "Error communicating with device"). TRUE once the
    // end-of-file record is accepted. The report's bar (report may be null)
    // counts hundreds of bytes sent.
    static const char* const kFlashRetryText;
    BOOL WriteHexRecords(const CHexImage& image, IOperationReport* report, const CString& failurePrefix,
                         CString& message);
    // The whole flash of an Intel-hex file: compatibility by the file's name,
    // the conversion (a corrupt file fails before the device is touched), the
    // switch to the loader's link, the records. message gets "Successfully
    // flashed <path>" or the failure; the port stays at the loader's link.
    virtual BOOL FlashFirmwareFile(CString path, CString& message);

    // --- Firmware and boot-code loading (DeviceFirmwareLoad.cpp) ---
    // The load first makes sure a device answers (searching the rates, with a
    // status window, when it does not), then creates a temporary object of the
    // class the device data file names for the product, gives it the identity,
    // status code and port, and lets its SelectAndFlash operation do the rest.
    // message gets the text to show, which may stay empty (ESC during the
    // search ends a firmware load without one; a boot-code load goes on).
    // The short forms: compression 0, to flash, no waits.
    virtual BOOL LoadFirmware(CString& message);
    virtual BOOL LoadFirmware(CString& message, int compressionMethod, bool* reconnect, bool waitForStorage,
                              bool toFlash);
    virtual BOOL LoadBootCode(CString& message);
    virtual BOOL LoadBootCode(CString& message, int compressionMethod, bool waitForCompletion);
    // Here: an Intel-hex file chosen in the flash file dialog (starting in, and
    // remembering, the profile's "InitFlashDir") and flashed; *reconnect TRUE
    // once the prompt opens. Cancel: FALSE with message unchanged.
    virtual BOOL SelectAndFlashFirmware(CString& message, int compressionMethod, bool* reconnect, bool waitForStorage,
                                        bool toFlash);
    // Here: no boot code, "Device does not support boot downloads".
    virtual BOOL SelectAndFlashBootCode(CString& message, int compressionMethod, bool waitForCompletion);

    // Connection and presence ------------------------------------------------
    // While one of these runs, the pump inside its waits may dispatch another
    // device command; such a command is refused (the shell asks IsBusy first,
    // and these four refuse by themselves).
    //
    // Searches the probe rates from the fastest down, at 8 data bits with no
    // parity and then space parity each: 2 found (the port open at the device's
    // settings, *settings holding them, " CTS" appended when a device using CTS
    // answered at no parity), 1 stopped with ESC (the previous settings
    // re-opened when possible), 0 nothing found (port closed), no port, no main
    // window, the port unavailable, or another connection running (nothing
    // touched). The report (may be null) gets the search's texts and a bar of
    // 0 .. 200, and holds the mouse while the port is checked.
    int Connect(CString* settings, IOperationReport* report);
    // What the status text reads once a device is found, before its settings.
    static constexpr const char* kConnectedText = "Connected at ";
    // At the port's settings: asks for the status, re-opens the port at the
    // device's framing, identifies it; *parity gets the parity letter found.
    BOOL ProbeDevice(char* parity);
    // The fastest link the device's loader takes: the command that switches to
    // it, the port settings for it and the command that ends it.
    virtual BOOL GetFlashLinkSettings(CString& switchCommand, CString& portSettings, CString& endCommand);
    // Whether the device on the port is still one compatible with the known identity.
    BOOL VerifyDevicePresent();
    // The same check while the device may be sending data of its own (scans):
    // what is neither the check's answer nor a late reply goes to otherInput,
    // not thrown away.
    BOOL VerifyDevicePresent(const std::function<void(const CString&)>& otherInput);
    // Identity, current table and CTS choice from the device; the user picks the
    // product when the device does not say (never with ESC pressed).
    virtual BOOL IdentifyDevice();
    // The "rev_sw." and "rev_qz." answers run together; connects first when the
    // device is not present. The report (may be null) gets status texts only.
    virtual BOOL ReportFirmwareRevision(CString& revision, IOperationReport* status);
    // Same base number, or a pair of the compatibility table (own, other).
    virtual BOOL IsCompatible(CDeviceName* other);
    BOOL IsBusy() const { return m_bBusy; }

    // --- Settings model (DeviceSetting.h, DeviceSettingsRead.cpp, DeviceSettingLists.cpp) ---
    // Reads every table's current values, the ranges and the defaults from the
    // device and rebuilds the settings, the symbology and terminal lists and the
    // block flag from them; settings whose tag begins (case ignored) with an
    // entry of skipPrefixes are left out. settingsTable has the columns "Command"
    // and "Group List"; the report's bar (report may be null) gets the range
    // 0 .. (tables + 5) x 10 and a step of 10 after each stage. Connects first
    // when the device is not present. FALSE when an exchange failed; the model is
    // then as it was.
    virtual BOOL ReadSettings(CDataFileReader* settingsTable, IOperationReport* report, CStringArray* skipPrefixes);
    // Sends the table selection on devices with several tables; here nothing to do.
    virtual BOOL SelectTable(int table, BOOL rememberOnly);
    // The table count that a "curtbl*." reply gives: its range (the echoed tag is
    // no part of it), maximum - minimum + 1, kept within 1 .. kSettingsTables.
    static int TableCountFromReply(const CString& reply);
    // The command that makes another device of the family a copy of this one:
    // "DEFALT", then ";" and each setting whose current value differs from its
    // default (revision settings excepted), then "."; empty when the device is
    // not present or does not answer.
    CString BuildCloneCommand();
    // The model's settings: m_Settings holds CDeviceSetting objects only.
    CDeviceSetting* Setting(size_t index) const;
    // Fills a setting's range fields from its range text: "0-255" a range, "0|1|2|"
    // a list of allowed values, "9600" the single allowed value.
    static void ParseSettingRange(CString rangeText, CStringArray* allowed, int* minimum, int* maximum);
    // The prefix/suffix blocks flag: 1 when "DFMBK3", "PREBK2" and "SUFBK2" are all
    // among the settings' tags (case counts).
    void CheckBlockFormatSupport();
    // The CIDNEW flag and the symbology names and codes, from the settings.
    void BuildSymbologyList();
    void CollectSymbologyTags(CStringArray* tags);
    // Lookups in the symbology list, ignoring case; the first match, or empty.
    CString SymbologyNameFromCode(CString code);
    CString SymbologyCodeFromName(CString name);

    // --- Writing a configuration (DeviceSettingsWrite.cpp) ---
    // Writes configuration (settings "TAGvalue" separated by ";", its last
    // character taken as the terminator) to the device, the menu beep off
    // meanwhile: the ordinary settings in commands of up to ten, then the
    // prefix, suffix and data-format block commands of the settings model, then
    // the serial-port settings as one command followed by a full search for the
    // device at whatever rate and framing it now uses, then "TERMID". The tags
    // the device answered with NAK, with ENQ, or not at all go into the three
    // lists (emptied first; any may be null). The report's bar (report may be
    // null) runs over 0 .. n + n / 10 for the n characters left after the
    // serial settings. TRUE when every counted command got a complete answer,
    // the block commands could all be built and, after serial settings, the
    // device was found again. The received-data lock is held throughout.
    virtual BOOL WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                               CStringArray* otherTags, IOperationReport* report);
    // Takes the first serial-port setting of each serial tag ("232BDR", "232BAD",
    // "232WRD", "232PAR", "232STP", "232LEN") and the "TERMID" setting out of
    // configuration: the serial ones, each followed by ";", into serialCommands in
    // that tag order, the terminal one with "." into terminalCommand, and the port
    // parameters they name into the four values (a code outside its table leaves
    // them as they were). Tags match at the start of a setting only. TRUE when
    // anything was taken out.
    virtual BOOL SplitSerialSettings(CString* configuration, CString* serialCommands, CString* terminalCommand,
                                     int* baudRate, char* parity, int* dataBits, int* stopBits);
    // The menu commands that carry configuration's settings, up to ten each, every
    // one ended by "." (a configuration without its final "." keeps its last value
    // whole).
    static CStringArray SplitSettingGroups(const CString& configuration);
    // Sends command (with "." appended when it ends in neither "." nor "!") and
    // appends its reply to replies, or the command itself when no complete,
    // non-empty reply came within 1000 ms (then FALSE).
    BOOL SendOneSetting(CString& command, CString& replies);
    // Sorts the entries of the replies of a write by status byte into the three
    // lists, which are emptied first: NAK, ENQ, and any other (a command text that
    // stood in for a missing reply). ACK entries and the block clears "PREDFT",
    // "SUFDFT" and "DFMDFT" are listed nowhere.
    static void ParseWriteReplies(CString replies, CStringArray* nakTags, CStringArray* enqTags,
                                  CStringArray* otherTags);

    // --- Operations the device kinds replace (Device.cpp) ---
    // Menu updates on the device: nothing to do here.
    virtual void SendMenuUpdateOff();
    virtual void SendMenuUpdateOn();
    // The number of settings tables; here always one (the table count set to 1).
    virtual int ReadTableCount(BOOL useDefault);
    virtual BOOL HasSeveralTables();
    // The command texts that return a device to its defaults and unlink it from
    // a base, and the marker that stands for the byte 0x80 in command texts.
    virtual void GetDefaultsText(CString* out);
    virtual void GetUnlinkText(CString* out);
    virtual void GetMarkerText(CString* out);

    // --- The port and the command handler ---
    // The application's serial port, not owned: set right after construction
    // and for the run; every serial operation fails while it is null.
    CSerComm* GetSerComm() const { return m_pSerComm; }
    void SetSerComm(CSerComm* port) { m_pSerComm = port; }
    HDEVICE_COMMAND_HANDLER* GetCommandHandler() const { return m_pCommandHandler.get(); }

    // --- The device's state, as the operations leave it ---
    // Owned entries of the settings model: CDeviceSetting, CPreSufEntry and
    // CFormatKeyEntry objects.
    using EntryList = std::vector<std::unique_ptr<CObject>>;
    const EntryList& Settings() const { return m_Settings; }
    // Whether the device found uses CTS, so the port opens with it.
    bool UsesCts() const { return m_bUsesCts != 0; }
    // The device as an object of the class its product's row names, holding
    // this one's identity, status code, port and link waits (the handler's
    // wake-up choice among them); null when that class is unknown, cannot be
    // made, or is no device class. The firmware and boot-code loads use it.
    std::unique_ptr<CDevice> CreateProductDevice();

protected:
    // The body of WriteSettings; holdLock false lets the serial monitor run
    // between the exchanges (each still pauses it for itself).
    BOOL WriteConfiguration(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                            CStringArray* otherTags, IOperationReport* report, bool holdLock);

    CSerComm* m_pSerComm = nullptr;
    // The step window of the transfer or flash under way, if any: the object's
    // own for the transfers that open one here, else the window of the flash
    // that runs (it keeps its window and takes it back).
    IStepWindow* m_pStepWindow = nullptr;
    unsigned m_nProgressPosition = 0;
    unsigned m_nProgressTotal = 0;

    // The identity, the settings model and the table the kinds work on; the
    // menus read them through the operations and the archive stores them.
    EntryList m_Settings;
    CDeviceName m_DeviceName;
    int m_nDeviceStatusCode = 0;
    int m_nCurrentTable = 0;
    int m_nTableCount = 1;

private:
    // The tests look at the step window, the progress counts and the state.
    friend struct DeviceTestSeam;

    // The tables whose block values are read: the table count within 0 .. 9.
    int BlockTableCount() const;

    // The bodies of the guarded operations, for calls from inside one of them.
    int Search(CString* settings, IOperationReport* report);
    BOOL Probe(char* parity);
    BOOL CheckPresence(const std::function<void(const CString&)>* otherInput = nullptr);
    // The menu exchange's reads, until complete says the reply is whole; true then.
    bool ExchangeMenu(const CString& command, CString& reply, DWORD timeoutMs,
                      const std::function<bool(std::string_view)>& complete);
    // The status exchange at the port's settings: wake-up byte, SYN 'C' CR, four
    // bytes within waitMs (0: the wait for the port's rate); false when fewer
    // came. Stores the status code. With other, amid the device's own data: the
    // settle reads instead of purging, the reply is found among what arrives,
    // and everything else goes to other.
    bool ExchangeStatus(uint8_t reply[4], DWORD waitMs = 0, std::string* other = nullptr);
    // How long a status reply may take at rate: longer on a slow line
    // (DeviceConnect.cpp).
    DWORD StatusReplyWaitAt(long rate) const;
    // A framing read at space parity, checked by asking once more at no parity
    // (DeviceConnect.cpp).
    DeviceFraming ConfirmAtNoParity(const SerCommSettingsText& probe, const DeviceFraming& found);
    // The command handler's capability series, asked once more when it broke
    // off; false when it broke off both times.
    bool IdentifyCapabilities();
    // A menu setting's value ("rev_qz."), answered with ACK.
    bool QuerySetting(const char* tag, CString& value);

    void WriteMenuFrame(const CString& command);
    bool Windowed() const;
    // The position reached the total: the last step current, the warning shown.
    void ShowDoNotPowerCycle();

    std::unique_ptr<HDEVICE_COMMAND_HANDLER> m_pCommandHandler;
    std::unique_ptr<IStepWindow> m_pOwnStepWindow;
    std::chrono::steady_clock::time_point m_ZeroTime{};
    int m_nSavedDataBits = 0;
    char m_cSavedParity = 0;
    int m_nSavedStopBits = 0;
    // Set while one guarded operation runs; the others refuse to start then.
    BOOL m_bBusy = FALSE;
    // The last probe found the device but could not read its capabilities.
    bool m_bCapabilitiesUnread = false;

    // The rest of the settings model: its blocks and lists, which only the
    // object's own reading, writing and archive touch.
    BYTE m_bCIDNEW = 0;
    EntryList m_PreSufLists[kSettingsTables];
    EntryList m_PreSufAux;
    EntryList m_DataFormatLists[kSettingsTables];
    EntryList m_DataFormatAux;
    CString m_WakeupByteText = "0D";
    CStringArray m_SymbologyNames;
    CStringArray m_SymbologyCodes;
    CStringArray m_TerminalNames;
    CStringArray m_TerminalNumbers;
    int m_bUsesCts = 0;
    int m_bPreSufBlocks = 0;
    // How long the status reply may take above 600 baud (slower rates get
    // 900 - rate ms), and the loader's answer to a rate query.
    DWORD m_nStatusReplyWaitMs = 100;
    DWORD m_nLoaderAnswerWaitMs = 100;
    // The wait when a device told apart at space parity is asked once more at no
    // parity: longer, for a device whose first answer there came too late.
    DWORD m_nStatusRecheckWaitMs = 1000;
};

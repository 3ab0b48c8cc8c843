// HDEVICE_COMMAND_HANDLER: everything the host says to the device in the
// device's own command language. A command text becomes one of the frames
//
//   menu      SYN 'M' CR [":" address ":"] command        (command carries its terminator)
//   non-menu  SYN 'N' channel "," [":" address ":"] command CR
//   Y         SYN 'Y' CR command                           (never an address)
//   wake-up   SYN 'C' CR           answered ACK NAK and two status bytes
//   raw       the text with its backslash escapes resolved
//
// is written through HCOMM, and the reply is polled back with short reads
// until its rule says it is complete or the time limit (whole seconds of the
// link's clock) has passed; HTRANSFER_STATUS::MayContinue is asked on every
// poll, so ESC and Stop Reader end a wait. Every exchange holds the
// received-data lock for its whole length; exchanges nest (an identification
// inside a wake-up inside an exchange), and the counter counts the nesting.
//
// Identification (DeviceIdentification.cpp) asks the device a fixed series of
// questions and keeps what it can do: matrix commands, image shipping, Aztec
// symbols, its revision, product name and the scanner addresses behind it.
//
// The handler owns the dispatcher of the tagged commands the device starts,
// and is that dispatcher's wake-up interface and its data, event and message
// sink; reports it does not act on end in the interfaces' do-nothing defaults.
//
// User-interface thread only; the link interfaces and the sinks are not owned.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devcomm/Callbacks.h"
#include "devcomm/HCommandHandler.h"
#include "strings/HString.h"

class HCOMM;
class HMENU_SETTING_TABLE;
class HPRODUCT_TABLE;
class HTAG_COMMAND_DISPATCHER;
class HTRANSFER_STATUS;

class HDEVICE_COMMAND_HANDLER : public HCOMMAND_HANDLER,
                                public HREADER_DATA_SINK,
                                public HREADER_EVENT_SINK,
                                public HREADER_MESSAGE_SINK {
public:
    // deviceDataSink is the device object, messageSink the application (may be
    // null); the script, handle, file and code sinks go to the dispatcher.
    HDEVICE_COMMAND_HANDLER(HCOMM* link, HTRANSFER_STATUS* status, HREADER_DATA_SINK* deviceDataSink = nullptr,
                            HREADER_MESSAGE_SINK* messageSink = nullptr, HSCRIPT_TRANSFER_SINK* scriptSink = nullptr,
                            HSCRIPT_HANDLE_CREATE_SINK* handleCreateSink = nullptr,
                            HSCRIPT_HANDLE_DELETE_SINK* handleDeleteSink = nullptr,
                            HFILE_TRANSFER_SINK* fileSink = nullptr, HCODE_TRANSFER_SINK* codeSink = nullptr);
    ~HDEVICE_COMMAND_HANDLER() override;
    HDEVICE_COMMAND_HANDLER(const HDEVICE_COMMAND_HANDLER&) = delete;
    HDEVICE_COMMAND_HANDLER& operator=(const HDEVICE_COMMAND_HANDLER&) = delete;

    // Frames ------------------------------------------------------------------
    // Send*: true when the reply is complete; the reply keeps everything that
    // arrived either way. Post* and SendRaw: true when the frame was written.
    bool SendMenuCommand(const char* command, HSTRING* reply);
    bool PostMenuCommand(const char* command);
    bool SendNCommand(const char* command, const char* channel, HSTRING* reply);
    bool PostNCommand(const char* command, const char* channel);
    // A negative time limit means the handler's reply time limit.
    bool SendYCommand(const char* command, HSTRING* reply, int timeLimitMs);
    // Two backslashes give one; a backslash, an optional x and two hex digits give that byte.
    bool SendRaw(const char* text);
    // Opens the device's privileged state around one menu command and puts the
    // state back as it was; only matrix devices, and only with enable.
    bool SendPrivilegedMenuCommand(const char* command, HSTRING* reply, bool enable);

    // Queries -----------------------------------------------------------------
    // tag: six characters ("REV_QZ", sent as "REV_QZ?." with addQuery, bare
    // without), or seven whose last is the terminator ("IMGMXX." sent as
    // "IMGMXX?."). On success value holds the answer without the echoed tag,
    // ending in the status byte when keepStatusByte; on failure the raw reply.
    bool QueryMenuSetting(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery);
    // The same over the Y frame, whose terminators are "." and "!" only.
    bool QueryYSetting(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery);
    // "DEVICETYPE" on the empty channel: kind 0 application, 1 boot code.
    bool QueryDeviceType(int* kind, int* type);

    // Wake-up -----------------------------------------------------------------
    // One SYN 'C' CR; a device that answers is identified afresh unless an
    // identification is running or boot code is being loaded.
    bool WakeupOnce();
    // Up to WakeupAttempts of WakeupOnce.
    bool WakeupDevice() override;

    // Identification ----------------------------------------------------------
    // The whole series; HTRANSFER_STATUS::DeviceDetected when it succeeded.
    bool IdentifyDevice();
    // With refresh the device is identified first, whatever that gives.
    bool SupportsMatrixCommands(bool refresh);
    bool SupportsImageShip(bool refresh);
    bool SupportsAztecSymbols(bool refresh);
    // Sets the address-prefix flag when the chosen address (case ignored) is
    // one the device listed; returns the flag.
    bool SelectScannerAddress(bool refresh);
    bool SetScannerAddress(const HSTRING* address, bool refresh);

    // Capture, trigger, power hold and preview (CaptureCommands.cpp) ---------
    // The software trigger: the trigger frames on a matrix imager or a device
    // without image shipping; else the trigger character the device names.
    bool TriggerOn();
    bool TriggerOff();
    bool PowerHoldOn();
    bool PowerHoldOff();
    // Arms a snapshot of the window (a negative side, a subsample below 1 or a
    // depth of 0 is left to the device). A plain imager is told the whole
    // capture ("IMGCAP") and pushes the picture; a matrix imager is put into
    // the trigger mode that reports the trigger, answered in TriggerEvent.
    bool CaptureImage(int left, int right, int top, int bottom, int subsample, int depth, bool aimer);
    bool IsCaptureArmed() const { return CaptureArmed; }
    // The device object's image transfer ends a capture that waited for it.
    void DisarmCapture() { CaptureArmed = false; }
    bool AbortImage();
    // TRGEVT: an armed matrix capture is answered with the snapshot command.
    void TriggerEvent(int state) override;
    // 0 x 0 unless the device answers.
    bool GetMaxImageSize(int* width, int* height);
    // On: every image that arrives asks for the next one. A negative format
    // leaves the format and JPEG quality to the device.
    bool SetPreviewMode(bool on, int subsample, int format, int jpegQuality, bool testImage);
    bool IsPreviewMode() const { return PreviewMode; }
    void RequestPreviewImage();
    // Shipped images: preview gating, then the application's sink.
    void ImageReceived(int* status, std::span<char> text, HTAG_IMAGE_SHIP* command) override;
    const HSTRING& SavedTriggerMode() const { return SavedTriggerModeText; }

    // Input the device sends on its own (IncomingData.cpp, PushedImages.cpp) --
    // Reads the link byte by byte (after the initial bytes, when given):
    // receives pushed raw and JPEG images, dispatches tagged commands and hands
    // everything else to the application as raw data, in batches of at most a
    // little over 200 bytes. Without drain it stops after the first byte that
    // is not inside a sequence. The length of the batch handed on last.
    unsigned ProcessIncomingData(const HSTRING* initial, bool drain, unsigned timeoutMs);
    // Drains what is waiting: no initial bytes, drain, 50 ms.
    unsigned ProcessPendingInput();
    // After "]!!)" depth 'b' 'U'|'T' '(': false only for a depth other than 0, 1 or 8.
    bool ReceivePushedImage(int depth, bool coded);
    // After FF D8 FF E0.
    bool ReceivePushedJpeg();
    // A JPEG push that grows past this is dropped as corrupt.
    unsigned MaximumPushedJpegLength = 8u << 20;

    // The sinks the dispatcher reports to (HandlerCallbacks.cpp) ---------------
    void CalibrationReceived(int* status, std::span<char> text, int reserved, HTAG_CALIBRATION* command) override;
    void DataReceived(HSTRING* data) override;
    void UnrecognizedCommand(int* status, std::span<char> text, HSTRING* name, HSTRING* raw) override;
    void DecodeResultReceived(int* status, std::span<char> text, HTAG_DECODE_RESULT* command) override;
    void DecodeAcknowledgeReceived(int* status, std::span<char> text, HTAG_DECODE_RESULT* command) override;
    // ACTSTA: the application's, until an application download has started
    // here; from then on the download's progress.
    void ActivityStatusReceived(int* status, std::span<char> text, HTAG_ACTIVITY_STATUS* command) override;
    // Set by the application download, never cleared.
    bool ApplicationDownloadStarted = false;
    // Set by every activity report; the application download clears and reads it.
    bool ActivityReportSeen = false;
    const HSTRING& LastActivityText() const { return LastActivity; }
    bool IsActivityTextShown() const { return ActivityTextShown; }

    const HSTRING& Revision() const { return RevisionText; }
    const HSTRING& ProductName() const { return ProductNameText; }
    const HSTRING& ScannerAddress() const { return ScannerAddressText; }
    int ScannerAddressCount() const { return AddressCount; }
    int ScannerAddressCapacity() const { return static_cast<int>(Addresses.size()); }
    const HSTRING* ListedScannerAddress(int index) const;
    bool IsAddressPrefixOn() const { return AddressPrefix; }
    bool IsIdentifying() const { return IdentificationRunning; }

    HPRODUCT_TABLE* ProductTable() { return Products.get(); }
    HMENU_SETTING_TABLE* MenuSettingTable() { return MenuSettings.get(); }
    HCOMM* Link() const { return LinkInterface; }
    HTRANSFER_STATUS* Status() const { return StatusInterface; }
    HTAG_COMMAND_DISPATCHER* Dispatcher() const { return TagDispatcher.get(); }
    HREADER_DATA_SINK* DeviceDataSink() const { return DeviceData; }
    HREADER_MESSAGE_SINK* ApplicationMessageSink() const { return ApplicationMessages; }
    // Bytes of unrecognised data handed on (or, with no message sink, dropped)
    // since the handler was made; the program shows none of them.
    unsigned long long UnrecognisedInput() const { return UnrecognisedBytes; }
    // A handler that read for this one (a load's temporary object) leaves its count here.
    void AddUnrecognisedInput(unsigned long long bytes) { UnrecognisedBytes += bytes; }

    // Firmware download (FirmwareDownload.cpp) ---------------------------------
    // A whole binary image, checked against the device and sent by block
    // transfer with compression method; the result text goes into message.
    // status (may be null): 1 on entry, 0 after a failure, plus
    // firmware::DelayedResetAcknowledged. ignore*: a failed check does not stop
    // the download.
    bool DownloadApplication(const unsigned char* image, int size, std::span<char> message, int method,
                             bool waitForStorage, bool toFlash, bool ignoreApplicationType, bool ignoreDeviceType,
                             bool delayedReset, int* status);
    // waitForCompletion: wait for the device's ACK after the transfer's end.
    bool DownloadBootCode(const unsigned char* image, int size, std::span<char> message, int method,
                          bool waitForCompletion, bool ignoreDeviceType);

    // Settings ------------------------------------------------------------------
    int StorageWaitSeconds = 60;
    int StorageWaitAfterReportSeconds = 5;
    int WakeupReadTimeoutMs = 300;
    int WakeupAttempts = 5;
    int ReplyTimeLimitMs = 5000;
    unsigned ReadChunk = 10000;
    // The most of one reply that is kept; a device that sends more ends the
    // exchange as incomplete instead of filling the memory.
    unsigned MaximumReplyLength = 1u << 20;
    bool WakeupOnEveryCommand = false;

private:
    enum class FrameKind { Menu, NonMenu, Y };

    // The exchange shared by the menu, non-menu and Y frames, each with its reply rule.
    bool Exchange(FrameKind kind, const char* command, const char* channel, int timeLimitMs, HSTRING* reply);
    bool Query(const char* tag, HSTRING* value, bool keepStatusByte, bool addQuery, bool yFrame);
    bool Write(HSTRING* frame);
    void WakeWhenAsked();
    // The scanner address that prefixes commands, empty while the prefix is off.
    std::string_view PrefixAddress() const;
    static void BuildFrame(const std::string& built, HSTRING* frame);
    void BuildMenuFrame(const char* command, HSTRING* frame) const;
    void BuildNonMenuFrame(const char* command, const char* channel, HSTRING* frame) const;
    void BuildYFrame(const char* command, HSTRING* frame) const;
    void ClearScannerAddresses();
    void AddScannerAddress(const unsigned char* text, unsigned length);
    void ReadScannerAddresses(const HSTRING& reply);

    // Firmware download.
    bool RunApplicationDownload(const unsigned char* image, int size, std::span<char> message, int method,
                                bool waitForStorage, bool toFlash, bool ignoreApplicationType, bool ignoreDeviceType,
                                bool delayedReset, int* status);
    // The limit the device gives for tag ("MSZAPP"), else fallback.
    int DeviceSizeLimit(const char* tag, int fallback);
    // The checks both downloads open with, each failure in message under
    // kind ("Boot code"): the image's size against the device's limit, the
    // first of markers in it (its offset to markerAt), then the device type
    // query (its answer to typeReply).
    bool OpenFirmwareDownload(const unsigned char* image, int size, std::span<char> message, const char* kind,
                              const char* limitTag, int fallbackLimit,
                              std::initializer_list<std::span<const unsigned char>> markers, std::int64_t* markerAt,
                              HSTRING* typeReply);
    // The block transfer behind the lead-in SYN command CR; the result text
    // goes into message when it failed.
    int SendFirmware(const unsigned char* image, int size, const char* leadInCommand, bool waitForCompletion,
                     int method, std::span<char> message);
    // The device's storage acknowledgements, with its activity reports handled.
    bool AwaitStorage(int acknowledgements, std::span<char> message);
    // A menu exchange of a load's own, while the device may be sending data of
    // its own (a scan): what arrived ahead of the echoed setting name, or the
    // whole of a reply that never completed, is handed on as unrecognised data,
    // and the reply kept from the name on, so that a saved value sent back is
    // the device's answer alone.
    bool LoadExchange(const char* command, HSTRING* reply);
    // The device-type query of a load, into reply from "APP," or "BOOT," to the
    // CR that ends it. What is no such answer (a scan the device read meanwhile)
    // is handed on as unrecognised data and the question asked again, at most
    // DeviceTypeAttempts times: false when no answer came.
    bool AskDeviceType(HSTRING* reply);
    // Where a device-type answer ("APP," or "BOOT,") begins in reply, or npos.
    static std::size_t DeviceTypeAnswerAt(const HSTRING& reply);
    // The first count bytes of reply, which answer nothing: handed on whole as
    // unrecognised data and taken out of the reply.
    void HandOnUnanswered(HSTRING* reply, unsigned count);
    // What reply to command holds beside the device's answer (a scan the device
    // read meanwhile), handed on as by HandOnUnanswered: what came ahead of the
    // echoed name and, when the exchange did not complete, what followed the
    // answer's end. A reply without the echo is left whole.
    void HandOnBesideAnswer(HSTRING* reply, const char* command, bool yFrame, bool complete);
    void DownloadStep(int step);

    HCOMM* LinkInterface;
    HTRANSFER_STATUS* StatusInterface;
    std::unique_ptr<HPRODUCT_TABLE> Products;
    std::unique_ptr<HMENU_SETTING_TABLE> MenuSettings;

    bool ImageShip = false;
    bool MatrixCommands = false;
    bool AztecSymbols = false;
    HSTRING ProductNameText{20, true};
    HSTRING RevisionText{20, true};
    bool IdentificationRunning = false;

    // Addresses the device listed; the list grows by ten entries when full.
    std::vector<std::unique_ptr<HSTRING>> Addresses;
    int AddressCount = 0;
    HSTRING ScannerAddressText{20, true};
    bool AddressPrefix = false;

    // Capture, preview and incoming data ------------------------------------
    bool CaptureArmed = false;
    HSTRING SavedTriggerModeText{20, true};
    struct CaptureWindow {
        int Left = 0, Right = 0, Top = 0, Bottom = 0, Subsample = 0, Depth = 0;
        bool Aimer = false;
    } Capture;
    bool PreviewMode = false;
    int PreviewSubsample = 0;
    int PreviewFormat = 0;
    int PreviewJpegQuality = 0;
    bool PreviewRequested = false;
    bool PreviewTestImage = false;
    bool InputBusy = false;
    // Bytes a receiver of a pushed image takes before it reads the link: what
    // the block at hand still held behind the image's start.
    HSTRING PushedBacklog{0, true};
    bool ReadPushed(HSTRING* into, unsigned count, unsigned timeoutMs);
    unsigned ReadPushedBytes(unsigned char* into, unsigned count, unsigned timeoutMs);
    void HandOnRawData(HSTRING* data, std::span<char> text);
    unsigned long long UnrecognisedBytes = 0;
    HSTRING LastActivity{20, true};
    bool ActivityTextShown = false;

    HREADER_DATA_SINK* DeviceData;
    HREADER_MESSAGE_SINK* ApplicationMessages;
    // Last, so that it goes before everything it may call back into.
    std::unique_ptr<HTAG_COMMAND_DISPATCHER> TagDispatcher;
};

#pragma once
// The imager's device object: whole pictures over the serial port without the
// tagged commands. It sends an image into one of the device's frame buffers
// (the "imgput" menu command, then the image wire header and the nibble-delta
// code of the region), receives a raw image whose header the application's
// input parser has read (packed bits, run lengths or nibble-delta code), and
// shows image transfers of the library (activities 5 and 6) in a small status
// box of their own instead of the step window.
//
//   CImageDevice device;                     // the application's device object
//   device.SendImage(&dib, CRect(0, 0, 640, 480), 2, 1);
//   HGLOBAL pixels = device.ReceiveImage("06400480", 0, &w, &h, TRUE);  // the caller frees it
#include "device/object/Device.h"
#include "framework/CRect.h"
#include "memblock/GlobalMemory.h"

class CDib;
class CProgressDlg;
class CTdx;

class CImageDevice : public CDevice {
    ORV_DECLARE_RUNTIME_CLASS(CImageDevice)

public:
    // The header of every image sent: raw image, 8 bits, TDX coded.
    static constexpr const char* kSendHeader = "]!!)8bT(";
    // Each side of a received image lies in 1..4096; a size text outside that
    // receives nothing.
    static constexpr int kMaxReceiveSide = 4096;

    CImageDevice();
    // The application's device object: its command handler reports to these.
    CImageDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
                 HSCRIPT_HANDLE_CREATE_SINK* createSink, HSCRIPT_HANDLE_DELETE_SINK* deleteSink,
                 HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink);
    ~CImageDevice() override;

    // A CTdx is sent as it is; any other image as a temporary gray copy.
    BOOL SendImage(CDib* image, CRect region, int step, int buffer);
    // FALSE, with nothing sent, for a step below 1, an empty region, no port or
    // a device that refuses "imgput".
    BOOL SendTdxImage(CTdx* tdx, CRect region, int step, int buffer);
    // sizeText: the header's eight digits, width then height. mode 0 packed
    // bits (one byte 0 or 1 per pixel back), 1 run lengths (pixels back), 8
    // nibble-delta code (the code bytes back). The unlocked block is the
    // caller's; null for a size outside 1..4096 a side, when memory is short,
    // and for a transfer that does not bring the whole picture: one that stops
    // early, is stopped with ESC or runs past its deadline (twice the time its
    // largest form takes at the port's rate, and a second).
    HGLOBAL ReceiveImage(const char* sizeText, int mode, int* width, int* height, BOOL showProgress);
    // Run bytes to pixels 1 and 0, the first run of 1s; a 0 byte is 255 pixels
    // without a switch. Writes at most size pixels.
    void DecompactRunLengths(BYTE* out, const BYTE* runs, unsigned count, unsigned size, BOOL showProgress);

    // Activities 5 and 6 get the image status box; all others go to CDevice.
    using CDevice::PrepareDownloadStatus;
    void PrepareDownloadStatus(HWSTRING* title) override;
    void CloseDownloadStatus() override;
    using CDevice::MayContinue;
    bool MayContinue(unsigned int done, unsigned int total, bool pollOnly) override;
    void DownloadStep(int step) override;
    using CDevice::SetProgressLevel;
    void SetProgressLevel(int level, int maximum) override;

    // --- The device object's operations as the image kinds replace them (ImageDeviceOperations.cpp) ---
    // The base's write between its own "mnubep0!" and "mnubep1!".
    BOOL WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags, CStringArray* otherTags,
                       IOperationReport* report) override;
    // A line-priority list longer than this is left as the device gave it.
    static constexpr long long kMaxLinePriorities = 1000;
    // The device object's identification, then the image-size questions (their
    // answers not kept).
    BOOL IdentifyDevice() override;
    // The device object's reading; before firmware revision 16 every "LINPRI"
    // setting's range becomes the list of its values (minimum and maximum 0),
    // whether or not the reading succeeded.
    BOOL ReadSettings(CDataFileReader* settingsTable, IOperationReport* report, CStringArray* skipPrefixes) override;
    // The image family's rule (FamilyCompatibility.h); the device object's
    // table of pairs plays no part.
    BOOL IsCompatible(CDeviceName* other) override;
    // "DEFALT;".
    void GetDefaultsText(CString* out) override;
    // A loader with status code 0xFEFF: SYN 'A' CR to 115200,N,8,1 on the same
    // port, no end command. Any other: the device object's.
    BOOL GetFlashLinkSettings(CString& switchCommand, CString& portSettings, CString& endCommand) override;
    // The settings' "LINPRI" ranges as lists of their values.
    void ListLinePriorities();

    // Set by the application from "ShowGauge".
    int m_bShowTransferBox = 1;
    CProgressDlg* m_pImageStatusBox = nullptr;

private:
    bool IsImageActivity() const;
    bool BoxShown() const;
    bool ShowsTransferBox() const;
};

// HTRANSFER_STATUS: the library's channel for progress, waiting, device
// detection and the received-data lock. The host implements it; every default
// does nothing or answers "go on".
//
// The received-data lock counter keeps the host's own reader of unsolicited
// device input away from the port while the library exchanges bytes: every
// exchange raises it on entry and lowers it on every exit (HRECEIVED_DATA_LOCK
// does both), and each change is announced through
// ReceivedDataLockSemaphoreWasChanged. It is a plain counter for one thread.
#pragma once

class HSTRING;
class HWSTRING;

// What the library is doing, in ActivityCode while it does it; the host's
// progress display picks its window and texts by it.
namespace activity {
inline constexpr int None = 0;
inline constexpr int ApplicationCode = 1;  // application firmware travelling to the device, or arriving
inline constexpr int ApplicationCodeRequested = 2;
inline constexpr int BootCode = 3;  // boot code travelling to the device, or arriving
inline constexpr int BootCodeRequested = 4;
inline constexpr int ImageArriving = 5;  // shipped or pushed raw image
inline constexpr int ImageSending = 6;
inline constexpr int ScriptStore = 7;
inline constexpr int ScriptRetrieve = 8;
inline constexpr int ScriptLoad = 9;
inline constexpr int ScriptHandleCreate = 10;
inline constexpr int ScriptHandleDelete = 11;
inline constexpr int FileStore = 12;
inline constexpr int FileRetrieve = 13;
inline constexpr int FlashImageWrite = 14;
inline constexpr int FlashImage = 15;  // flash image read, or arriving
inline constexpr int JpegPush = 16;
inline constexpr int DecodeResult = 18;
inline constexpr int DecodeAcknowledgeSend = 19;
inline constexpr int DecodeAcknowledge = 20;
inline constexpr int SystemInfoRequest = 22;
inline constexpr int SystemInfo = 24;
inline constexpr int MenuCommand = 26;
inline constexpr int MenuResponse = 28;
inline constexpr int NMenuCommand = 30;
inline constexpr int NMenuResponse = 32;
inline constexpr int ActivityStatus = 34;
inline constexpr int ActivityReport = 35;
inline constexpr int ActivityReportActive = 36;
inline constexpr int EngineStore = 37;
inline constexpr int Calibration = 39;
}  // namespace activity

class HTRANSFER_STATUS {
public:
    HTRANSFER_STATUS();
    HTRANSFER_STATUS(const HTRANSFER_STATUS& other);
    HTRANSFER_STATUS& operator=(const HTRANSFER_STATUS& other);
    virtual ~HTRANSFER_STATUS();

    virtual void PrepareDownloadStatus();
    virtual void PrepareDownloadStatus(HWSTRING* title);
    virtual void UpdateDownloadStatus(HWSTRING* text);
    virtual void CloseDownloadStatus();
    virtual bool MayContinue(unsigned int done, unsigned int total);
    // pollOnly: no progress to report (0 of 0, the waits of an exchange).
    // False stops the exchange.
    virtual bool MayContinue(unsigned int done, unsigned int total, bool pollOnly);
    virtual void DownloadStartingHandler();
    virtual void DownloadFinishHandler();
    virtual void ReceivedProtocolCharacters(HSTRING* bytes);
    virtual void RetryWarning(HSTRING* text);
    virtual void DownloadStep(int step);
    virtual void WaitingForResponse();
    virtual void FinishedWaitingForResponse();
    virtual void SetProgressLevel(int level);
    // maximum -1: the range stays as it is.
    virtual void SetProgressLevel(int level, int maximum);
    virtual void ReceivedDataLockSemaphoreWasChanged();
    virtual void DeviceDetected();

    void IncrementProcessReceivedDataLockSemaphore();
    // Never below 0; the change is announced even when the counter stays at 0.
    void DecrementProcessReceivedDataLockSemaphore();
    int GetProcessReceivedDataLockSemaphore() const;
    int GetActivityCounter() const;

    int ActivityCode = activity::None;

private:
    int ReceivedDataLockSemaphore = 0;
};

// Raises the received-data lock for a scope and lowers it on every way out.
// A null status interface makes it do nothing.
class HRECEIVED_DATA_LOCK {
public:
    explicit HRECEIVED_DATA_LOCK(HTRANSFER_STATUS* status) : Status(status)
    {
        if (Status) Status->IncrementProcessReceivedDataLockSemaphore();
    }
    ~HRECEIVED_DATA_LOCK()
    {
        if (Status) Status->DecrementProcessReceivedDataLockSemaphore();
    }
    HRECEIVED_DATA_LOCK(const HRECEIVED_DATA_LOCK&) = delete;
    HRECEIVED_DATA_LOCK& operator=(const HRECEIVED_DATA_LOCK&) = delete;

private:
    HTRANSFER_STATUS* Status;
};

/*
 * Gives a host that overrides nothing a silent channel: the notifications do nothing, the shorter
 * overloads forward to the longer virtual ones, and the lock counter is changed before each
 * announcement.
 */
#include "devcomm/HTransferStatus.h"

#include "wstrings/HWString.h"

HTRANSFER_STATUS::HTRANSFER_STATUS() = default;
HTRANSFER_STATUS::HTRANSFER_STATUS(const HTRANSFER_STATUS& other) = default;
HTRANSFER_STATUS& HTRANSFER_STATUS::operator=(const HTRANSFER_STATUS& other) = default;
HTRANSFER_STATUS::~HTRANSFER_STATUS() = default;

void HTRANSFER_STATUS::PrepareDownloadStatus()
{
    // The title is a local that dies when the call returns, so an override must not keep the
    // pointer.
    HWSTRING title(0, true);
    PrepareDownloadStatus(&title);
}

void HTRANSFER_STATUS::PrepareDownloadStatus(HWSTRING*) {}
void HTRANSFER_STATUS::UpdateDownloadStatus(HWSTRING*) {}
void HTRANSFER_STATUS::CloseDownloadStatus() {}

// Dispatches virtually, so a host that overrides just the three-argument form also gets to answer
// these calls.
bool HTRANSFER_STATUS::MayContinue(unsigned int done, unsigned int total) { return MayContinue(done, total, false); }

bool HTRANSFER_STATUS::MayContinue(unsigned int, unsigned int, bool) { return true; }

void HTRANSFER_STATUS::DownloadStartingHandler() {}
void HTRANSFER_STATUS::DownloadFinishHandler() {}
void HTRANSFER_STATUS::ReceivedProtocolCharacters(HSTRING*) {}
void HTRANSFER_STATUS::RetryWarning(HSTRING*) {}
void HTRANSFER_STATUS::DownloadStep(int) {}
void HTRANSFER_STATUS::WaitingForResponse() {}
void HTRANSFER_STATUS::FinishedWaitingForResponse() {}

void HTRANSFER_STATUS::SetProgressLevel(int level) { SetProgressLevel(level, -1); }

void HTRANSFER_STATUS::SetProgressLevel(int, int) {}
void HTRANSFER_STATUS::ReceivedDataLockSemaphoreWasChanged() {}
void HTRANSFER_STATUS::DeviceDetected() {}

void HTRANSFER_STATUS::IncrementProcessReceivedDataLockSemaphore()
{
    // Counted first, so that a handler reading the counter sees the new value.
    ++ReceivedDataLockSemaphore;
    ReceivedDataLockSemaphoreWasChanged();
}

void HTRANSFER_STATUS::DecrementProcessReceivedDataLockSemaphore()
{
    // Without the test an unmatched call would leave -1, and the next raise would read 0 during an
    // exchange.
    if (ReceivedDataLockSemaphore > 0) --ReceivedDataLockSemaphore;
    ReceivedDataLockSemaphoreWasChanged();
}

int HTRANSFER_STATUS::GetProcessReceivedDataLockSemaphore() const { return ReceivedDataLockSemaphore; }

int HTRANSFER_STATUS::GetActivityCounter() const { return ReceivedDataLockSemaphore; }

// Puts an activity code into the status interface and opens its progress
// display for a scope; closes the display and puts the previous code back on
// every way out. A null status interface makes it do nothing.
#pragma once

#include "devcomm/HTransferStatus.h"

class HACTIVITY_SCOPE {
public:
    HACTIVITY_SCOPE(HTRANSFER_STATUS* status, int code) : Status(status)
    {
        if (!Status) return;
        Saved = Status->ActivityCode;
        Status->ActivityCode = code;
        Status->PrepareDownloadStatus();
    }
    ~HACTIVITY_SCOPE()
    {
        if (!Status) return;
        Status->CloseDownloadStatus();
        Status->ActivityCode = Saved;
    }
    HACTIVITY_SCOPE(const HACTIVITY_SCOPE&) = delete;
    HACTIVITY_SCOPE& operator=(const HACTIVITY_SCOPE&) = delete;

private:
    HTRANSFER_STATUS* Status;
    int Saved = 0;
};

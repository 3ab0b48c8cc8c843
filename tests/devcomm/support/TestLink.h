// TestLink: an HCOMM and HTRANSFER_STATUS for headless tests of anything that
// talks through the link interfaces. The peer is scripted: bytes are fed to
// arrive at a moment of a virtual clock, and rules answer what the library
// writes. Nothing waits in real time: a read that finds nothing moves the
// clock on by its time-out, a sleep moves it by its length, so every
// time-out path runs at once.
//
// Of HCOMM it overrides the slots the device object overrides and keeps the
// library defaults of the others, so code tested here meets the same link it
// meets in the program. Every call to the status interface is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"

class TestLink : public HCOMM, public HTRANSFER_STATUS {
public:
    using HCOMM::FlushReadBuffer;
    using HCOMM::Read;
    using HCOMM::Write;
    using HTRANSFER_STATUS::MayContinue;
    using HTRANSFER_STATUS::PrepareDownloadStatus;
    using HTRANSFER_STATUS::SetProgressLevel;

    // The peer ---------------------------------------------------------------
    // bytes become readable afterMs from now on the virtual clock.
    void Feed(const std::string& bytes, unsigned afterMs = 0);
    // When the bytes written since the last rule fired contain match, reply
    // arrives afterMs later. Rules fire once each, in the order given.
    void ReplyTo(const std::string& match, const std::string& reply, unsigned afterMs = 0);
    // Called after every write with the bytes of that write; may Feed.
    std::function<void(TestLink&, const std::string&)> Peer;

    std::string Written() const { return WrittenBytes; }
    const std::vector<std::string>& Writes() const { return WriteLog; }
    void ClearWritten();
    size_t PendingInput() const { return Input.size(); }
    bool RulesLeft() const { return !Rules.empty(); }

    // The clock --------------------------------------------------------------
    uint64_t NowMs() const { return Now; }
    void Advance(unsigned ms) { Now += ms; }

    // Knobs ------------------------------------------------------------------
    bool PortAssigned = true;
    bool FailWrites = false;
    unsigned QueuedOutput = 0;          // what BytesInWriteBuffer reports
    long StopAfterPolls = -1;           // MayContinue answers false from this call on
    uint64_t RunawayLimitMs = 3600000;  // past this virtual time MayContinue says stop

    // What happened ----------------------------------------------------------
    std::vector<std::string> Events;  // status calls, e.g. "Prepare:title", "Step:2"
    // The texts of the events of one kind ("Retry"), in order.
    std::vector<std::string> EventTexts(const std::string& kind) const
    {
        std::vector<std::string> out;
        const std::string prefix = kind + ":";
        for (const std::string& e : Events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
        return out;
    }
    struct Poll {
        unsigned done, total;
        bool pollOnly;
    };
    std::vector<Poll> Polls;    // every MayContinue, in order
    std::string ProtocolBytes;  // everything reported as protocol characters
    unsigned Reads = 0;
    unsigned EmptyReads = 0;  // reads that ended at their time-out with nothing
    int LockChanges = 0;
    int DeepestLock = 0;
    bool RanAway = false;

    // HCOMM --------------------------------------------------------------------
    void ZeroElapsedTime() override;
    unsigned int ElapsedTime() override;
    bool FlushReadBuffer() override;
    bool Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs) override;
    // Up to count bytes: the first within timeoutMs, then those fed for the same moment or before.
    bool ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs) override;
    bool Write(HSTRING* data, int offset, int length, bool waitUntilSent) override;
    bool IsPortAssigned() override;
    bool FlushWriteBuffer() override;
    unsigned int BytesInWriteBuffer() override;
    void HCommSleep(unsigned int ms) override;
    bool SwitchTo8BitTransferMode() override;
    bool RevertFrom8BitTransferMode() override;

    // HTRANSFER_STATUS -----------------------------------------------------------
    void PrepareDownloadStatus(HWSTRING* title) override;
    void UpdateDownloadStatus(HWSTRING* text) override;
    void CloseDownloadStatus() override;
    bool MayContinue(unsigned int done, unsigned int total, bool pollOnly) override;
    void DownloadStartingHandler() override;
    void DownloadFinishHandler() override;
    void ReceivedProtocolCharacters(HSTRING* bytes) override;
    void RetryWarning(HSTRING* text) override;
    void DownloadStep(int step) override;
    void WaitingForResponse() override;
    void FinishedWaitingForResponse() override;
    void SetProgressLevel(int level, int maximum) override;
    void ReceivedDataLockSemaphoreWasChanged() override;
    void DeviceDetected() override;

private:
    struct Arrival {
        uint64_t at;
        unsigned char byte;
    };
    struct Rule {
        std::string match;
        std::string reply;
        unsigned afterMs;
    };

    uint64_t Now = 0;
    uint64_t Zero = 0;
    std::deque<Arrival> Input;
    std::deque<Rule> Rules;
    std::string SinceLastRule;
    std::string WrittenBytes;
    std::vector<std::string> WriteLog;
};

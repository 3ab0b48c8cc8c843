/*
 * Runs a link on one queue of input bytes, kept in order of arrival, and one virtual clock. Writes
 * are logged and held against the rule at the head of the list, whose reply goes into the queue
 * with its delay. Reads drain the queue and move the clock to an arrival or to their deadline.
 * Only reads, sleeps and Advance move the clock, so a delayed reply stays out of reach until the
 * tested code has let enough time pass. Status calls leave queue and clock alone and only record
 * what a test looks at afterwards.
 */
#include "tests/devcomm/support/TestLink.h"

#include <algorithm>

#include "strings/HString.h"
#include "wstrings/HWString.h"

namespace {

// Like the device's read: the first poll always happens, so a time-out of 0
// still takes what arrives within one poll slice.
constexpr unsigned PollSliceMs = 10;

// Only the low byte of each character is kept, so 0x0141 comes out as 'A'. Null gives an empty
// text.
std::string Narrow(const HWSTRING* text)
{
    std::string out;
    if (text)
        for (unsigned i = 0; i < text->Length; ++i)
            out += static_cast<char>(text->Buffer[i] & 0xFF);
    return out;
}

std::string AsText(const HSTRING* bytes)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->Buffer), bytes->Length) : std::string();
}

}  // namespace

void TestLink::Feed(const std::string& bytes, unsigned afterMs)
{
    uint64_t at = Now + afterMs;
    // Arrivals stay in time order; bytes fed for the same moment keep their order.
    auto position =
        std::upper_bound(Input.begin(), Input.end(), at, [](uint64_t t, const Arrival& a) { return t < a.at; });
    // Built apart from Input, because changing the deque would invalidate the position found
    // above.
    std::vector<Arrival> arrivals;
    for (unsigned char c : bytes)
        arrivals.push_back({at, c});
    Input.insert(position, arrivals.begin(), arrivals.end());
}

void TestLink::ReplyTo(const std::string& match, const std::string& reply, unsigned afterMs)
{
    Rules.push_back({match, reply, afterMs});
}

// SinceLastRule is left alone, so a match begun before the clearing can still be completed by a
// later write.
void TestLink::ClearWritten()
{
    WrittenBytes.clear();
    WriteLog.clear();
}

void TestLink::ZeroElapsedTime() { Zero = Now; }

// Whole seconds, rounded down: 1999 ms after ZeroElapsedTime this still gives 1.
unsigned int TestLink::ElapsedTime() { return static_cast<unsigned>((Now - Zero) / 1000); }

bool TestLink::FlushReadBuffer()
{
    if (!PortAssigned) return false;
    // Only bytes that have already arrived are dropped. Those due later stay queued and can still
    // be read.
    while (!Input.empty() && Input.front().at <= Now)
        Input.pop_front();
    return true;
}

bool TestLink::Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    if (!PortAssigned || !buffer) return false;
    ++Reads;
    if (buffer->MaximumSize() < count) buffer->Reallocate(count, false);
    buffer->Copy("");
    uint64_t deadline = Now + std::max(timeoutMs, PollSliceMs);
    unsigned got = 0;
    uint64_t last = Now;
    while (got < count && !Input.empty() && Input.front().at <= deadline) {
        // The byte leaves the queue only after it was appended, so one the buffer refused is still
        // there for the next read.
        if (!buffer->AppendChar(Input.front().byte)) break;
        last = std::max(last, Input.front().at);
        Input.pop_front();
        ++got;
    }
    // A full read ends when its last byte arrives, a short one uses up its time. At 100 with a
    // time-out of 50 and bytes due at 90 and 105, a read of two ends at 105 and a read of three at
    // 150. A time-out is still reported as success.
    if (got == count)
        Now = last;
    else
        Now = deadline;
    if (got == 0) ++EmptyReads;
    return true;
}

bool TestLink::ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    if (!PortAssigned || !buffer) return false;
    ++Reads;
    if (buffer->MaximumSize() < count) buffer->Reallocate(count, false);
    buffer->Copy("");
    // No poll slice is added here: a time-out of 0 takes only what has arrived by now.
    if (Input.empty() || Input.front().at > Now + timeoutMs) {
        Now += timeoutMs;
        ++EmptyReads;
        return true;
    }
    // The clock moves to the first byte and no further. With bytes due at 5, 5 and 6, a read begun
    // at 0 returns two and leaves the third.
    Now = std::max(Now, Input.front().at);
    for (unsigned got = 0; got < count && !Input.empty() && Input.front().at <= Now; ++got) {
        if (!buffer->AppendChar(Input.front().byte)) break;
        Input.pop_front();
    }
    return true;
}

bool TestLink::Write(HSTRING* data, int offset, int length, bool)
{
    if (!PortAssigned || !data || offset < 0 || length < 0 ||
        static_cast<unsigned>(offset) + static_cast<unsigned>(length) > data->Length)
        return false;
    std::string bytes(reinterpret_cast<const char*>(data->Buffer) + offset, static_cast<size_t>(length));
    WrittenBytes += bytes;
    WriteLog.push_back(bytes);
    SinceLastRule += bytes;
    // Only the front rule is tried, against text gathered over several writes, so a match may be
    // split between them. Firing discards all of that text, so the next rule needs fresh output
    // unless its match is empty.
    while (!Rules.empty() && SinceLastRule.find(Rules.front().match) != std::string::npos) {
        Rule rule = Rules.front();
        Rules.pop_front();
        SinceLastRule.clear();
        Feed(rule.reply, rule.afterMs);
    }
    // Called after the rules, so what it feeds for the same moment queues behind their replies.
    if (Peer) Peer(*this, bytes);
    // A failing write has still been logged and answered; only the result differs.
    return !FailWrites;
}

bool TestLink::IsPortAssigned() { return PortAssigned; }

bool TestLink::FlushWriteBuffer() { return PortAssigned; }

unsigned int TestLink::BytesInWriteBuffer() { return PortAssigned ? QueuedOutput : 0; }

void TestLink::HCommSleep(unsigned int ms) { Now += ms; }

bool TestLink::SwitchTo8BitTransferMode()
{
    Events.push_back("8Bit");
    return true;
}

bool TestLink::RevertFrom8BitTransferMode()
{
    Events.push_back("Revert8Bit");
    return true;
}

void TestLink::PrepareDownloadStatus(HWSTRING* title) { Events.push_back("Prepare:" + Narrow(title)); }

void TestLink::UpdateDownloadStatus(HWSTRING* text) { Events.push_back("Update:" + Narrow(text)); }

void TestLink::CloseDownloadStatus() { Events.push_back("Close"); }

bool TestLink::MayContinue(unsigned int done, unsigned int total, bool pollOnly)
{
    // Recorded before the decision, so the count includes this call. With StopAfterPolls at 3,
    // three calls are granted and the fourth is refused; a negative value sets no limit.
    Polls.push_back({done, total, pollOnly});
    if (Now > RunawayLimitMs) {
        RanAway = true;
        return false;
    }
    return StopAfterPolls < 0 || static_cast<long>(Polls.size()) <= StopAfterPolls;
}

void TestLink::DownloadStartingHandler() { Events.push_back("DownloadStarting"); }

void TestLink::DownloadFinishHandler() { Events.push_back("DownloadFinished"); }

void TestLink::ReceivedProtocolCharacters(HSTRING* bytes) { ProtocolBytes += AsText(bytes); }

void TestLink::RetryWarning(HSTRING* text) { Events.push_back("Retry:" + AsText(text)); }

void TestLink::DownloadStep(int step) { Events.push_back("Step:" + std::to_string(step)); }

void TestLink::WaitingForResponse() { Events.push_back("Waiting"); }

void TestLink::FinishedWaitingForResponse() { Events.push_back("Done waiting"); }

void TestLink::SetProgressLevel(int level, int maximum)
{
    Events.push_back("Progress:" + std::to_string(level) + "/" + std::to_string(maximum));
}

void TestLink::ReceivedDataLockSemaphoreWasChanged()
{
    ++LockChanges;
    DeepestLock = std::max(DeepestLock, GetProcessReceivedDataLockSemaphore());
}

void TestLink::DeviceDetected() { Events.push_back("Detected"); }

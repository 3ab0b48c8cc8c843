// The device object's own menu-command exchange, straight on the serial port.
// It differs from the library's: two writes, no address prefix and no wake-up;
// "@" does not end a reply; the caller's limit in milliseconds grows by 50 ms
// for every chunk, without a cap, so a long table on a slow line is read whole;
// a line silent for the caller's limit ends the wait whatever the chunks added,
// since a trickle brings a chunk with every byte; a device that never stops talking
// is ended by ESC or by the bound on a reply's size; on failure the reply is
// cut to 450 characters. Amid the device's own data (scans) the answer is found
// wherever it lies, and the rest is handed back.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "devcomm/MenuFrames.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/port/DeviceClock.h"
#include "device/port/DeviceReplies.h"
#include "device/port/SerComm.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"

namespace {

constexpr DWORD kChunkBytes = 10000;
constexpr long long kChunkExtensionMs = 50;
// A pass waits at most this long for the first byte, in the port's poll, so the
// loop neither spins nor oversleeps its limit by much; it returns with what has
// arrived, so a reply that is in ends the exchange at once.
constexpr long long kPollSliceMs = 10;

long long ElapsedMs(CDeviceClock::TimePoint since) { return DeviceClock().ElapsedMs(since); }

// '@' ends no reply here.
constexpr std::string_view kReplyTerminators = ".&!";

std::string_view View(const CString& text)
{
    return {static_cast<const char*>(text), static_cast<size_t>(text.GetLength())};
}

}  // namespace

void CDevice::WriteMenuFrame(const CString& command)
{
    const std::string head = menu_frame::Head(wire::frame::Menu);
    m_pSerComm->WriteString(CString(head.data(), static_cast<int>(head.size())));
    m_pSerComm->WriteString(command);
}

BOOL CDevice::SendMenuCommandNoReply(CString command)
{
    if (!m_pSerComm) return FALSE;
    WriteMenuFrame(command);
    return TRUE;
}

bool CDevice::ExchangeMenu(const CString& command, CString& reply, DWORD timeoutMs,
                           const std::function<bool(std::string_view)>& complete)
{
    CWaitCursor wait;
    reply.Empty();
    if (!m_pSerComm) return false;
    HRECEIVED_DATA_LOCK lock(this);
    WriteMenuFrame(command);

    long long limit = timeoutMs;
    DWORD received = 0;
    bool whole = false;
    std::vector<char> chunk(kChunkBytes);
    const auto start = DeviceClock().Now();
    auto lastArrival = start;
    for (;;) {
        const long long left =
            std::min(limit - ElapsedMs(start), static_cast<long long>(timeoutMs) - ElapsedMs(lastArrival));
        const DWORD room = std::min<DWORD>(kChunkBytes, kMaxMenuReply - received);
        const DWORD got = m_pSerComm->ReadArrived(chunk.data(), room,
                                                  static_cast<DWORD>(std::clamp<long long>(left, 0, kPollSliceMs)));
        if (got > 0) {
            lastArrival = DeviceClock().Now();
            // A chunk counts as text up to its first zero byte.
            const auto* end = std::find(chunk.data(), chunk.data() + got, '\0');
            reply += CString(chunk.data(), static_cast<int>(end - chunk.data()));
            received += got;
            limit += kChunkExtensionMs;
        }
        whole = complete(View(reply));
        if (whole || received >= kMaxMenuReply || ElapsedMs(start) >= limit ||
            ElapsedMs(lastArrival) >= static_cast<long long>(timeoutMs))
            break;
        // A hung-up port brings nothing more; ESC ends the wait as everywhere else.
        if (m_pSerComm->IsPortGone() || !m_pSerComm->IsOpen()) break;
        PumpPendingMessages();
        if (g_bEscapeAbort) break;
    }
    return whole;
}

BOOL CDevice::SendMenuCommand(CString command, CString& reply, DWORD timeoutMs)
{
    const bool complete = ExchangeMenu(command, reply, timeoutMs, [](std::string_view got) {
        return menu_frame::ReplyComplete(got, kReplyTerminators, false);
    });
    if (!complete && reply.GetLength() > kFailedReplyKept) reply = reply.Left(kFailedReplyKept);
    return complete ? TRUE : FALSE;
}

BOOL CDevice::SendMenuCommand(CString command, CString& answer, DWORD timeoutMs,
                              const std::function<void(const CString&)>& otherInput)
{
    const std::string_view asked(command, static_cast<size_t>(command.GetLength()));
    CString reply;
    const bool complete = ExchangeMenu(command, reply, timeoutMs, [asked](std::string_view got) {
        return menu_frame::AnswerAmid(got, asked, kReplyTerminators).end != std::string_view::npos;
    });
    const std::string_view got = View(reply);
    const menu_frame::AnswerSpan span = menu_frame::AnswerAmid(got, asked, kReplyTerminators);
    std::string other(got);
    answer.Empty();
    if (complete) {
        answer = CString(got.data() + span.at, static_cast<int>(span.end - span.at));
        other.erase(span.at, span.end - span.at);
    }
    const std::string data = InputThatIsNoReply(other);
    if (!data.empty()) otherInput(CString(data.data(), static_cast<int>(data.size())));
    return complete ? TRUE : FALSE;
}

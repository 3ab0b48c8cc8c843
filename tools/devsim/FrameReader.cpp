/*
 * A state machine fed one byte at a time cuts the incoming stream into frames. Feed first lets
 * Idle close whatever timed out, then passes each byte to Byte, which collects a frame in m_bytes
 * and m_text, or loose bytes in m_raw. Emit, EmitRaw and Garble move the result to m_done, where
 * it stays until Take. Time comes in only through the arguments, so the caller has to call Idle
 * once Deadline has passed, or a frame ended by silence stays open. There is no locking, so calls
 * must not overlap.
 */
#include "tools/devsim/FrameReader.h"

#include <algorithm>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

// The name and an announcement of a block-transfer mode: digits and P after the
// six name bytes, with the value 3, 4 or 5.
bool IsTransferAnnouncement(const std::string& text)
{
    // Eight is six name bytes, one digit and the P. For "ABCDEF4P" the loop reads only index 6 and
    // value becomes 4, which is accepted.
    if (text.size() < 8 || text.back() != 'P') return false;
    unsigned value = 0;
    for (size_t i = 6; i + 1 < text.size(); ++i) {
        // Testing value before it is multiplied keeps it at 1009 or less, so a long row of digits
        // cannot overflow it.
        if (text[i] < '0' || text[i] > '9' || value > 100) return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value >= 3 && value <= 5;
}

}  // namespace

bool IsMenuTerminator(uint8_t b)
{
    return wire::frame::MenuTerminators.find(static_cast<char>(b)) != std::string_view::npos;
}
bool IsYTerminator(uint8_t b) { return wire::frame::YTerminators.find(static_cast<char>(b)) != std::string_view::npos; }

const char* FrameKindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Menu: return "menu";
    case FrameKind::NonMenu: return "non-menu";
    case FrameKind::Loader: return "loader";
    case FrameKind::Y: return "Y";
    case FrameKind::Status: return "status";
    case FrameKind::TriggerOn: return "trigger on";
    case FrameKind::TriggerOff: return "trigger off";
    case FrameKind::Tagged: return "tagged";
    case FrameKind::TaggedTransfer: return "tagged transfer";
    case FrameKind::Raw: return "raw";
    case FrameKind::Garbled: return "garbled";
    }
    return "?";
}

namespace {

constexpr std::chrono::milliseconds kCountedWait{wire::tag::DefaultHeaderReadTimeoutMs};

}  // namespace

// The text wait is raised to the idle gap if it is shorter, so a head never times out sooner than
// ordinary bytes do.
FrameReader::FrameReader(std::chrono::milliseconds idleGap, size_t maxTextLength, std::chrono::milliseconds textWait)
    : m_idleGap(idleGap), m_textWait(std::max(textWait, idleGap)), m_maxText(maxTextLength)
{}

void FrameReader::Feed(const uint8_t* data, size_t length, Clock::time_point now)
{
    if (length == 0) return;
    // This must run while m_last still holds the previous arrival. Otherwise a frame that timed
    // out before these bytes would be joined with them.
    Idle(now);
    for (size_t i = 0; i < length; ++i)
        Byte(data[i]);
    m_last = now;
}

FrameReader::Clock::time_point FrameReader::Deadline() const
{
    if (m_state == State::Raw && m_raw.empty()) return Clock::time_point::max();
    // A tagged frame's count says more is to come: it waits as long as a host
    // waits for a tagged header.
    const bool counted = m_state == State::TaggedCount || m_state == State::TaggedCr || m_state == State::TaggedBody;
    if (counted) return m_last + std::max(kCountedWait, m_idleGap);
    return m_last + (AwaitsText() ? m_textWait : m_idleGap);
}

bool FrameReader::AwaitsText() const
{
    // Once the first text byte is in, the shorter idle gap applies again.
    return (m_state == State::MenuText || m_state == State::YText) && m_text.empty();
}

void FrameReader::Idle(Clock::time_point now)
{
    // A deadline reached exactly counts as passed. With nothing pending the deadline is max(), so
    // the branches below see a frame or raw bytes in progress.
    if (now < Deadline()) return;
    if (m_state == State::MenuText && !m_text.empty())
        Emit(FrameKind::Menu);  // a bare tag: nothing ends it but silence
    else if (m_state == State::Raw)
        EmitRaw();
    else
        Garble();
}

std::vector<Frame> FrameReader::Take()
{
    std::vector<Frame> out;
    out.swap(m_done);
    return out;
}

void FrameReader::Emit(FrameKind kind)
{
    // Moving leaves the strings in an unspecified state, so both are cleared before the next frame
    // builds on them.
    m_done.push_back({kind, std::move(m_text), std::move(m_bytes)});
    m_text.clear();
    m_bytes.clear();
    m_state = State::Raw;
}

void FrameReader::EmitRaw()
{
    if (!m_raw.empty()) m_done.push_back({FrameKind::Raw, m_raw, m_raw});
    m_raw.clear();
}

void FrameReader::Garble()
{
    // The partial text is dropped first, so a garbled frame carries its content in bytes alone.
    m_text.clear();
    Emit(FrameKind::Garbled);
}

void FrameReader::Byte(uint8_t b)
{
    const char c = static_cast<char>(b);
    switch (m_state) {
    case State::Raw:
        if (b == wire::SYN) {
            // Loose bytes are handed over before the new frame starts, which keeps m_done in order
            // of arrival.
            EmitRaw();
            m_bytes.assign(1, c);
            m_state = State::AfterSyn;
        } else {
            m_raw += c;
            if (m_raw.size() >= m_maxText) EmitRaw();
        }
        return;

    case State::AfterSyn:
        m_bytes += c;
        switch (b) {
        case wire::frame::Menu:
            m_state = State::ExpectCr;
            m_afterCr = FrameKind::Menu;
            return;
        case wire::frame::Y:
            m_state = State::ExpectCr;
            m_afterCr = FrameKind::Y;
            return;
        case wire::frame::Wakeup:
            m_state = State::ExpectCr;
            // Raw here means that no text follows: the CR completes the frame at once with the
            // kind in m_pending.
            m_afterCr = FrameKind::Raw;
            m_pending = FrameKind::Status;
            return;
        case wire::frame::TriggerOn:
            m_state = State::ExpectCr;
            m_afterCr = FrameKind::Raw;
            m_pending = FrameKind::TriggerOn;
            return;
        case wire::frame::TriggerOff:
            m_state = State::ExpectCr;
            m_afterCr = FrameKind::Raw;
            m_pending = FrameKind::TriggerOff;
            return;
        case wire::frame::NonMenu: m_state = State::NonMenuText; return;
        case wire::frame::LinkQuery:
        case wire::frame::LinkSwitch:
        case wire::frame::LinkFixed:
        case wire::frame::LinkEnd:
            m_state = State::LoaderText;
            // The letter goes into the text as well, because one Loader kind covers all four
            // letters and the text has to tell them apart.
            m_text += c;
            return;
        case wire::frame::Tagged:
            m_state = State::TaggedCount;
            m_count = 0;
            m_countBytes = 0;
            return;
        case wire::SYN:
            // The second SYN belongs to the next frame. It is taken back out, the first SYN alone
            // is garbled, and the byte is run again from Raw, so the recursion goes one level
            // deep.
            m_bytes.pop_back();
            Garble();
            Byte(b);
            return;
        default: Garble(); return;
        }

    case State::ExpectCr:
        if (b == wire::SYN) {
            Garble();
            Byte(b);
            return;
        }
        m_bytes += c;
        if (b != wire::CR) {
            Garble();
            return;
        }
        if (m_afterCr == FrameKind::Menu)
            m_state = State::MenuText;
        else if (m_afterCr == FrameKind::Y)
            m_state = State::YText;
        else
            Emit(m_pending);
        return;

    case State::MenuText:
    case State::YText:
    case State::NonMenuText:
    case State::LoaderText: {
        if (b == wire::SYN) {
            // A new frame before this one ended: a bare menu tag, anything else broken off.
            if (m_state == State::MenuText && !m_text.empty())
                Emit(FrameKind::Menu);
            else
                Garble();
            Byte(b);
            return;
        }
        m_bytes += c;
        if (m_state == State::NonMenuText || m_state == State::LoaderText) {
            if (b == wire::CR) {
                Emit(m_state == State::NonMenuText ? FrameKind::NonMenu : FrameKind::Loader);
                return;
            }
            m_text += c;
        } else {
            // The terminator is stored before it is tested, so menu and Y text include it, while
            // the CR that ends the other two kinds stays out of the text.
            m_text += c;
            bool menu = m_state == State::MenuText;
            if (menu ? IsMenuTerminator(b) : IsYTerminator(b)) {
                Emit(menu ? FrameKind::Menu : FrameKind::Y);
                return;
            }
        }
        if (m_text.size() > m_maxText) Garble();
        return;
    }

    case State::TaggedCount:
        m_bytes += c;
        // The lowest byte comes first: 0C 01 00 00 gives 12 + 256 = 268.
        m_count |= static_cast<uint32_t>(b) << (8 * m_countBytes);
        if (++m_countBytes == 4) m_state = State::TaggedCr;
        return;

    case State::TaggedCr:
        m_bytes += c;
        // The count covers at least the six-character name; anything larger than a
        // host may send is not trusted.
        if (b != wire::CR || m_count < 6 || m_count > wire::tag::DefaultMaximumCommandLength) {
            Garble();
            return;
        }
        m_state = State::TaggedBody;
        return;

    case State::TaggedBody:
        // Neither the count nor the body looks for SYN, since both may hold that value as data.
        m_bytes += c;
        m_text += c;
        // The full count is tested first, so a body that ends exactly at an announcement is
        // Tagged. Only a count promising more bytes makes it TaggedTransfer.
        if (m_text.size() == m_count)
            Emit(FrameKind::Tagged);
        else if (b == 'P' && IsTransferAnnouncement(m_text))
            Emit(FrameKind::TaggedTransfer);
        return;
    }
}

}  // namespace devsim

#pragma once
// Cuts the bytes a host sends into the device's frames:
//   SYN 'M' CR text      menu; text to the first . ! @ & (or an idle gap: a bare tag)
//   SYN 'N' text CR      non-menu ("channel,command")
//   SYN 'Y' CR text      Y; text to the first . or !
//   SYN 'C' CR           status (wake-up)
//   SYN 'T' CR / 'U' CR  trigger on / off
//   SYN 'G'|'E' rate CR, SYN 'A'|'I' CR   the loader's link frames; text is letter and rate
//   SYN 0xFE count CR .. tagged; count (32-bit, little-endian) bytes follow the CR,
//                        or only the name and an announcement of 3P, 4P or 5P
//   anything else        raw bytes, cut at the next SYN or an idle gap
// A frame that breaks off (a wrong byte, an idle gap in the middle, a count no
// host would send) comes out as Garbled with the bytes it had. A menu or Y head
// waits longer for its text than bytes wait for each other, and a tagged frame for
// the rest its count announces: a host may write a head and the rest apart, and
// a device waits for them as long as the host waits for the reply (a header).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// TaggedTransfer: a tagged frame whose announcement (3P, 4P, 5P) says the rest
// comes by block transfer; it ends after the announcement.
enum class FrameKind { Menu, NonMenu, Y, Status, TriggerOn, TriggerOff, Tagged, TaggedTransfer, Loader, Raw, Garbled };

const char* FrameKindName(FrameKind kind);

// The bytes that end a menu frame (and its reply), and a Y frame.
bool IsMenuTerminator(uint8_t b);
bool IsYTerminator(uint8_t b);

struct Frame {
    FrameKind kind = FrameKind::Raw;
    std::string text;   // the command text (menu, non-menu, Y), the tagged body, or the raw bytes
    std::string bytes;  // every byte of the frame as it arrived
};

class FrameReader {
public:
    using Clock = std::chrono::steady_clock;

    // How long a menu or Y head waits for its text: the reply limit of a host's
    // menu command for a single setting or query.
    static constexpr std::chrono::milliseconds kTextWait{1000};

    explicit FrameReader(std::chrono::milliseconds idleGap = std::chrono::milliseconds(60),
                         size_t maxTextLength = 65536, std::chrono::milliseconds textWait = kTextWait);

    void Feed(const uint8_t* data, size_t length, Clock::time_point now);
    // Ends a frame that has waited longer than the idle gap for its next byte
    // (a menu or Y head: the text wait for its text).
    void Idle(Clock::time_point now);
    // When Idle next has something to end; max() when nothing is pending.
    Clock::time_point Deadline() const;
    std::vector<Frame> Take();

private:
    enum class State {
        Raw,
        AfterSyn,
        ExpectCr,
        MenuText,
        NonMenuText,
        LoaderText,
        YText,
        TaggedCount,
        TaggedCr,
        TaggedBody
    };

    void Byte(uint8_t b);
    void Emit(FrameKind kind);
    void EmitRaw();
    void Garble();
    bool AwaitsText() const;

    std::chrono::milliseconds m_idleGap;
    std::chrono::milliseconds m_textWait;
    size_t m_maxText;
    State m_state = State::Raw;
    FrameKind m_pending = FrameKind::Raw;  // the kind a CR completes in ExpectCr
    FrameKind m_afterCr = FrameKind::Raw;  // the text state that follows that CR (menu, Y) or none
    std::string m_bytes;
    std::string m_text;
    std::string m_raw;
    uint32_t m_count = 0;
    int m_countBytes = 0;
    Clock::time_point m_last{};
    std::vector<Frame> m_done;
};

}  // namespace devsim

// The one table of start sequences, and the walk over it.
#include "devcomm/StartSequences.h"

#include "devcomm/WireConstants.h"

namespace {

using Start = HSTART_RECOGNISER::Start;

// Which readers a step is for.
enum class For : uint8_t { Every, UncodedImages, DemoMessages };
// What a step keeps of its byte.
enum class Keeps : uint8_t { Nothing, Depth, Coding };

struct STEP {
    uint8_t From;
    uint8_t Byte;
    uint8_t To;  // 0 where the step ends its sequence
    Start Ends;
    For Only;
    Keeps Keep;
};

constexpr STEP Go(uint8_t from, uint8_t byte, uint8_t to, For only = For::Every, Keeps keep = Keeps::Nothing)
{
    return {from, byte, to, Start::None, only, keep};
}
constexpr STEP End(uint8_t from, uint8_t byte, Start ends) { return {from, byte, 0, ends, For::Every, Keeps::Nothing}; }

constexpr STEP Steps[] = {
    // First bytes.
    Go(0, ']', 1),
    Go(0, '[', 40, For::DemoMessages),
    Go(0, 0xFF, 50),
    Go(0, wire::SYN, 60),
    // The raw image: "]!!)" depth "b" coding "(".
    Go(1, '!', 2),
    Go(2, '!', 3),
    Go(3, ')', 4),
    Go(4, '8', 5, For::Every, Keeps::Depth),
    Go(4, '1', 5, For::Every, Keeps::Depth),
    Go(4, '0', 5, For::Every, Keeps::Depth),
    Go(5, 'b', 6),
    Go(6, 'T', 7, For::Every, Keeps::Coding),
    Go(6, 'U', 7, For::UncodedImages, Keeps::Coding),
    End(7, '(', Start::RawImagePush),
    // The demonstration tags behind "]!!)": "bil(", "mfg(", "med(".
    Go(4, 'b', 10, For::DemoMessages),
    Go(10, 'i', 11),
    Go(11, 'l', 12),
    End(12, '(', Start::ShipmentDemo),
    Go(4, 'm', 20, For::DemoMessages),
    Go(20, 'f', 21),
    Go(21, 'g', 22),
    End(22, '(', Start::ManufacturingDemo),
    Go(20, 'e', 30),
    Go(30, 'd', 31),
    End(31, '(', Start::MedicalDemo),
    // The transport header: "[)>" RS "01" GS "96".
    Go(40, ')', 41),
    Go(41, '>', 42),
    Go(42, wire::RS, 43),
    Go(43, '0', 44),
    Go(44, '1', 45),
    Go(45, wire::GS, 46),
    Go(46, '9', 47),
    End(47, '6', Start::TransportDemo),
    // The JPEG start, and the tagged command behind FF D8 FF E9.
    Go(50, 0xD8, 51),
    Go(51, 0xFF, 52),
    End(52, 0xE0, Start::JpegPush),
    Go(52, 0xE9, 60),
    End(60, wire::frame::Tagged, Start::TaggedCommand),
};

// A state with two steps on one byte would make the table's order a rule.
constexpr bool OneStepPerByte()
{
    for (const STEP& a : Steps)
        for (const STEP& b : Steps)
            if (&a != &b && a.From == b.From && a.Byte == b.Byte) return false;
    return true;
}
static_assert(OneStepPerByte());

constexpr bool Allowed(For only, HSTART_RECOGNISER::TAKES takes)
{
    switch (only) {
    case For::Every: return true;
    case For::UncodedImages: return takes.UncodedImages;
    case For::DemoMessages: return takes.DemoMessages;
    }
    return false;
}

}  // namespace

HSTART_RECOGNISER::Start HSTART_RECOGNISER::Feed(uint8_t byte, TAKES takes)
{
    const int from = StateNumber;
    StateNumber = 0;  // unless a step continues the sequence
    for (const STEP& step : Steps) {
        if (step.From != from || step.Byte != byte || !Allowed(step.Only, takes)) continue;
        if (step.Keep == Keeps::Depth) DepthValue = byte - '0';
        if (step.Keep == Keeps::Coding) CodedValue = byte == 'T';
        StateNumber = step.To;
        return step.Ends;
    }
    return Start::None;
}

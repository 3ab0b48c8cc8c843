// The recogniser of unsolicited input as a table, and the read loop around it
// over a scripted port.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/InputParser.h"

namespace {

using Action = CInputRecogniser::Action;

// These tests feed bytes to the recogniser one at a time and compare the actions it reports, each
// with the position of the completing byte, and the state it is left in. The later ones run
// ParseWaitingInput over a host that keeps its input in a queue and records the receivers started
// and the text echoed. The recogniser belongs to the caller and is passed in on each call, so a
// sequence cut off at the end of one call can be completed by the next.
struct Hit {
    size_t index;  // of the byte that completed the sequence
    Action action;
    bool operator==(const Hit&) const = default;
};

// Does not reset the recogniser, so a second call carries on from the state the first one left.
// Indexes count from the start of the bytes given to this call.
std::vector<Hit> FeedAll(CInputRecogniser& recogniser, const std::string& bytes, bool demo)
{
    std::vector<Hit> hits;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; the cast turns a byte such as 0xff into 255 and not a negative
        // number.
        const Action action = recogniser.Feed(static_cast<BYTE>(bytes[i]), demo);
        if (action != Action::None) hits.push_back({i, action});
    }
    return hits;
}

// Joined from pieces because a hex escape swallows all hex digits that follow it: "\x1e01" would
// be read as a single escape. The result is 9 bytes long, so its hit falls on index 8.
const std::string kTransport = std::string("[)>") + '\x1e' + "01" + '\x1d' + "96";
const std::string kSynFe = std::string("\x16\xfe", 2);

struct Case {
    const char* name;
    std::string bytes;
    bool demo;
    std::vector<Hit> hits;
    // State() after the last byte. In the table it is 0 once a sequence has completed or broken
    // off, and other numbers mark how far a partial match got, such as 6 after "]!!)8b".
    int endState;
};

TEST(InputRecogniser, StateTable)
{
    // Hit indexes count from 0 over the whole input. In the back-to-back row the sequences are 8,
    // 2 and 4 bytes long, so they complete at 7, 9 and 13. The rows with a doubled first byte fix
    // the rule that a byte which breaks a match is not tried again as the start of a new one.
    const std::vector<Case> cases = {
        {"raw push type 8", "]!!)8bT(", false, {{7, Action::RawImagePush}}, 0},
        {"raw push type 0", "x]!!)0bT(y", false, {{8, Action::RawImagePush}}, 0},
        {"raw push type 1 in demo mode", "]!!)1bT(", true, {{7, Action::RawImagePush}}, 0},
        {"a second ] ends the first attempt and starts nothing", "]]!!)8bT(", true, {}, 0},
        {"type digit not 0, 1 or 8", "]!!)2bT(", true, {}, 0},
        {"letters compared with their case", "]!!)8Bt(", true, {}, 0},
        {"uncoded raw image is not ours", "]!!)8bU(", true, {}, 0},
        {"JPEG start", "\xff\xd8\xff\xe0", false, {{3, Action::JpegPush}}, 0},
        {"FF FF D8 FF E0: the second FF breaks", "\xff\xff\xd8\xff\xe0", false, {}, 0},
        {"SYN FE", kSynFe, false, {{1, Action::TaggedCommand}}, 0},
        {"SYN SYN FE: the second SYN breaks", "\x16" + kSynFe, false, {}, 0},
        {"FF D8 FF E9 FE as SYN FE", "\xff\xd8\xff\xe9\xfe", false, {{4, Action::TaggedCommand}}, 0},
        {"FF D8 FF E9 then a wrong byte", "\xff\xd8\xff\xe9\x16\xfe", false, {}, 0},
        {"shipment tag", "]!!)bil(", true, {{7, Action::ShipmentDemo}}, 0},
        {"manufacturing tag", "]!!)mfg(", true, {{7, Action::ManufacturingDemo}}, 0},
        {"medical tag", "]!!)med(", true, {{7, Action::MedicalDemo}}, 0},
        {"transport header", kTransport, true, {{8, Action::TransportDemo}}, 0},
        {"transport header after a stray [", "[" + kTransport, true, {}, 0},
        {"demo off: transport header is text", kTransport, false, {}, 0},
        {"demo off: manufacturing tag is text", "]!!)mfg(", false, {}, 0},
        {"demo off: shipment tag is text", "]!!)bil(", false, {}, 0},
        {"sequences back to back",
         "]!!)8bT(" + kSynFe + "\xff\xd8\xff\xe0",
         false,
         {{7, Action::RawImagePush}, {9, Action::TaggedCommand}, {13, Action::JpegPush}},
         0},
        {"partial raw push stays matched", "]!!)8b", false, {}, 6},
        {"partial transport header stays matched",
         "[)>\x1e"
         "0",
         true,
         {},
         44},
        {"partial JPEG start", "\xff\xd8\xff", false, {}, 52},
        {"after E9", "\xff\xd8\xff\xe9", false, {}, 60},
        {"partial medical tag", "]!!)me", true, {}, 30},
        {"zero bytes are plain data", std::string("a\0b", 3), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recogniser for each row, so that a row ending in a partial match can't affect the
        // next.
        CInputRecogniser recogniser;
        EXPECT_EQ(FeedAll(recogniser, c.bytes, c.demo), c.hits);
        EXPECT_EQ(recogniser.State(), c.endState);
    }
}

TEST(InputRecogniser, KeepsTheTypeDigitAndSurvivesASplit)
{
    for (const char digit : {'0', '1', '8'}) {
        // Shared by all the cuts, so each round also shows that a completed push leaves the
        // recogniser ready for the next.
        CInputRecogniser recogniser;
        const std::string push = std::string("]!!)") + digit + "bT(";
        // Split at every point: the state carries the first half over.
        for (size_t cut = 1; cut < push.size(); ++cut) {
            // The cuts run from 1 to 7 of the 8 bytes, so the closing "(" is always in the second
            // part and the first must report nothing.
            EXPECT_TRUE(FeedAll(recogniser, push.substr(0, cut), false).empty());
            const std::vector<Hit> hits = FeedAll(recogniser, push.substr(cut), false);
            ASSERT_EQ(hits.size(), 1u) << "cut " << cut;
            EXPECT_EQ(hits[0].action, Action::RawImagePush);
            EXPECT_EQ(recogniser.PushedImageType(), digit - '0');
        }
    }
}

// A port that hands out queued bytes; receivers take their data from it.
class ScriptedHost : public CInputParserHost {
public:
    std::deque<BYTE> waiting;
    bool demo = false;
    // With 0, the default, a receiver leaves the queue alone and the bytes after a trigger go on
    // to the parser.
    size_t receiverTakes = 0;  // bytes each receiver consumes
    std::vector<std::pair<Action, int>> receivers;
    std::vector<std::string> pieces;

    // A literal passed here ends at its first zero byte; input containing one has to come as a
    // string built with an explicit length.
    void Queue(const std::string& bytes) { waiting.insert(waiting.end(), bytes.begin(), bytes.end()); }
    bool ReadInputByte(BYTE& b) override
    {
        // False means that nothing is waiting, and b is left unchanged.
        if (waiting.empty()) return false;
        b = waiting.front();
        waiting.pop_front();
        return true;
    }
    bool DemoModeEnabled() override { return demo; }
    void RunReceiver(Action action, int type) override
    {
        // Takes its data from the same queue the parser reads, so the parser never sees those
        // bytes. It stops early when the queue runs dry.
        receivers.emplace_back(action, type);
        for (size_t i = 0; i < receiverTakes && !waiting.empty(); ++i)
            waiting.pop_front();
    }
    void FlushEcho(const CString& text) override
    {
        // Copies by length, because the echoed text may contain zero bytes.
        pieces.emplace_back(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
    }
};

TEST(InputParserLoop, FiveHundredBytesGoOutInThreeCallsOfAtMost201)
{
    ScriptedHost host;
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>('A' + i % 26);
    host.Queue(text);
    CInputRecogniser recogniser;
    // A call that stops at the limit of 201 bytes returns 0, and the one that empties the queue
    // returns the size of its piece: 500 - 2 * 201 = 98.
    EXPECT_EQ(ParseWaitingInput(recogniser, host), 0);
    EXPECT_EQ(ParseWaitingInput(recogniser, host), 0);
    EXPECT_EQ(ParseWaitingInput(recogniser, host), 98);
    ASSERT_EQ(host.pieces.size(), 3u);
    EXPECT_EQ(host.pieces[0].size(), 201u);
    EXPECT_EQ(host.pieces[1].size(), 201u);
    EXPECT_EQ(host.pieces[0] + host.pieces[1] + host.pieces[2], text);
    EXPECT_EQ(ParseWaitingInput(recogniser, host), 0) << "nothing waiting";
    EXPECT_EQ(host.pieces.size(), 3u) << "an empty call flushes nothing";
}

TEST(InputParserLoop, TriggerBytesEchoedReceiverDataNot)
{
    ScriptedHost host;
    host.receiverTakes = 4;
    host.Queue(std::string("ab]!!)8bT(") + "IMG!" + "cd");
    CInputRecogniser recogniser;
    // 2 bytes before the trigger, 8 of the trigger and 2 after it make 12; the 4 that the receiver
    // took are not counted.
    EXPECT_EQ(ParseWaitingInput(recogniser, host), 12);
    ASSERT_EQ(host.receivers.size(), 1u);
    EXPECT_EQ(host.receivers[0], std::make_pair(Action::RawImagePush, 8));
    ASSERT_EQ(host.pieces.size(), 1u);
    EXPECT_EQ(host.pieces[0], "ab]!!)8bT(cd");
}

TEST(InputParserLoop, SplitAcrossNotificationsAndZeroBytesKept)
{
    ScriptedHost host;
    CInputRecogniser recogniser;
    // The length of 5 keeps the zero byte and what follows it. The piece ends inside a trigger,
    // after "]!!", and the next one completes it.
    host.Queue(std::string("x\0]!!", 5));
    ParseWaitingInput(recogniser, host);
    EXPECT_TRUE(host.receivers.empty());
    host.Queue(")1bT(");
    ParseWaitingInput(recogniser, host);
    ASSERT_EQ(host.receivers.size(), 1u);
    EXPECT_EQ(host.receivers[0], std::make_pair(Action::RawImagePush, 1));
    // The start of the trigger was echoed by the first call without waiting for the rest, so each
    // call gave one piece.
    ASSERT_EQ(host.pieces.size(), 2u);
    EXPECT_EQ(host.pieces[0], std::string("x\0]!!", 5));
}

TEST(InputParserLoop, DemoModeDecidesPerByte)
{
    ScriptedHost host;
    CInputRecogniser recogniser;
    host.Queue(kTransport + "]!!)med(");
    ParseWaitingInput(recogniser, host);
    EXPECT_TRUE(host.receivers.empty());
    host.demo = true;
    // The same bytes and the same recogniser as before; only the host's demo flag differs, so the
    // two receivers that now run are due to it alone.
    host.Queue(kTransport + "]!!)med(");
    ParseWaitingInput(recogniser, host);
    ASSERT_EQ(host.receivers.size(), 2u);
    EXPECT_EQ(host.receivers[0].first, Action::TransportDemo);
    EXPECT_EQ(host.receivers[1].first, Action::MedicalDemo);
}

}  // namespace

#include <gtest/gtest.h>

#include "devcomm/WireConstants.h"
#include "tools/devsim/FrameReader.h"

using devsim::Frame;
using devsim::FrameKind;
using devsim::FrameReader;
using namespace std::chrono_literals;

namespace {

std::vector<Frame> Read(const std::string& bytes, bool thenIdle = false)
{
    FrameReader r(50ms);
    auto t = FrameReader::Clock::time_point{} + 1s;
    r.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t);
    if (thenIdle) r.Idle(t + 51ms);
    return r.Take();
}

std::string Summary(const std::vector<Frame>& frames)
{
    std::string s;
    for (const auto& f : frames)
        s += std::string(devsim::FrameKindName(f.kind)) + "[" + f.text + "] ";
    return s;
}

}  // namespace

TEST(FrameReader, EachFrameKind)
{
    struct Case {
        std::string bytes;
        bool idle;
        std::string frames;
    } cases[] = {
        {"\x16M\r232BAD?.", false, "menu[232BAD?.] "},
        {"\x16M\rC39ENA1;C12ENA0!", false, "menu[C39ENA1;C12ENA0!] "},
        {"\x16M\rIMGMXX@", false, "menu[IMGMXX@] "},
        {"\x16M\rPAPWAV&", false, "menu[PAPWAV&] "},
        {"\x16M\rREV_QZ", false, ""},  // a bare tag waits for silence
        {"\x16M\rREV_QZ", true, "menu[REV_QZ] "},
        {"\x16N,DEVICETYPE\r", false, "non-menu[,DEVICETYPE] "},
        {"\x16Y\rTABRIN?.", false, "Y[TABRIN?.] "},
        {"\x16Y\rTABRIN@&!", false, "Y[TABRIN@&!] "},  // only . and ! end a Y frame
        {"\x16"
         "C\r",
         false, "status[] "},
        {"\x16T\r\x16U\r", false, "trigger on[] trigger off[] "},
        {std::string("\x16\xFE\x08\x00\x00\x00\rDECACK1P", 15), false, "tagged[DECACK1P] "},
        {"hello", true, "raw[hello] "},
        {"hi\x16"
         "C\r",
         false, "raw[hi] status[] "},
        // broken frames
        {"\x16Q", false, "garbled[] "},
        {"\x16"
         "Cx",
         false, "garbled[] "},
        {"\x16M\r\x16"
         "C\r",
         false, "garbled[] status[] "},
        {"\x16M\rABC\x16"
         "C\r",
         false, "menu[ABC] status[] "},  // a new frame ends a bare tag
        {"\x16N,DEVICE", true, "garbled[] "},
        {std::string("\x16\xFE\x05\x00\x00\x00\r", 7), false, "garbled[] "},  // count below a name
        {std::string("\x16\xFE\x00\x00\x00\x7F\rXXXXXX", 13), true,
         "garbled[] raw[XXXXXX] "},                                          // count past any host's limit
        {std::string("\x16\xFE\x08\x00\x00\x00X", 7), false, "garbled[] "},  // no CR after the count
    };
    for (const auto& c : cases)
        EXPECT_EQ(Summary(Read(c.bytes, c.idle)), c.frames) << c.bytes;
}

TEST(FrameReader, FramesSplitAcrossReadsAndGaps)
{
    FrameReader r(50ms);
    auto t = FrameReader::Clock::time_point{} + 1s;
    const std::string a = "\x16M\r", b = "232BAD?.";
    r.Feed(reinterpret_cast<const uint8_t*>(a.data()), a.size(), t);
    // The device object writes the frame head and the command separately; a short
    // pause between them does not break the frame.
    r.Idle(t + 20ms);
    r.Feed(reinterpret_cast<const uint8_t*>(b.data()), b.size(), t + 30ms);
    auto frames = r.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text, "232BAD?.");
    EXPECT_EQ(frames[0].bytes, "\x16M\r232BAD?.");
    EXPECT_EQ(r.Deadline(), FrameReader::Clock::time_point::max());

    // A tagged body fed byte by byte.
    std::string tagged("\x16\xFE\x07\x00\x00\x00\rIMGSHPx", 14);
    for (char c : tagged)
        r.Feed(reinterpret_cast<const uint8_t*>(&c), 1, t + 100ms);
    frames = r.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].kind, FrameKind::Tagged);
    EXPECT_EQ(frames[0].text, "IMGSHPx");
}

TEST(FrameReader, AHeadWaitsForItsTextAsLongAsTheHostWaitsForTheReply)
{
    // A host thread kept from running between the head and the text must not
    // lose its frame; only a head left alone past the reply limit is broken off.
    struct Case {
        std::string head, text;
        std::chrono::milliseconds pause;
        std::string frames;
    } cases[] = {
        {"\x16M\r", "232BAD?.", 70ms, "menu[232BAD?.] "},
        {"\x16M\r", "232BAD?.", 400ms, "menu[232BAD?.] "},
        {"\x16M\r", "REV_QZ?.", FrameReader::kTextWait - 1ms, "menu[REV_QZ?.] "},
        {"\x16Y\r", "TABRIN?.", 400ms, "Y[TABRIN?.] "},
        {"\x16M\r", "232BAD?.", FrameReader::kTextWait + 1ms, "garbled[] raw[232BAD?.] "},
    };
    for (const Case& c : cases) {
        FrameReader r(50ms);
        auto t = FrameReader::Clock::time_point{} + 1s;
        r.Feed(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size(), t);
        EXPECT_EQ(r.Deadline(), t + FrameReader::kTextWait);
        r.Idle(t + c.pause);
        r.Feed(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), t + c.pause);
        r.Idle(t + c.pause + 51ms);
        EXPECT_EQ(Summary(r.Take()), c.frames) << c.head << c.text << " after " << c.pause.count() << " ms";
    }
    // Once the text has begun, silence ends it as before: a bare tag.
    FrameReader r(50ms);
    auto t = FrameReader::Clock::time_point{} + 1s;
    const std::string bare = "\x16M\rREV_QZ";
    r.Feed(reinterpret_cast<const uint8_t*>(bare.data()), bare.size(), t);
    EXPECT_EQ(r.Deadline(), t + 50ms);
}

TEST(FrameReader, TextBeyondTheLimitIsGarbledNotKept)
{
    FrameReader r(50ms, 100);
    auto t = FrameReader::Clock::time_point{} + 1s;
    std::string flood = "\x16M\r" + std::string(500, 'A') + ".";
    r.Feed(reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), t);
    r.Idle(t + 1s);
    auto frames = r.Take();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].kind, FrameKind::Garbled);
    for (const auto& f : frames)
        EXPECT_LE(f.text.size(), 101u);
}

TEST(FrameReader, ATaggedFrameWaitsForTheRestItsCountAnnounces)
{
    // The host writes a tagged frame's header and body apart; a host thread kept
    // from running between them must not lose the command (a DECACK, say).
    // It waits as long as a host waits for a tagged header.
    const auto wait = std::chrono::milliseconds(wire::tag::DefaultHeaderReadTimeoutMs);
    const std::string header("\x16\xFE\x08\x00\x00\x00\r", 7), body = "DECACK2P";
    struct Case {
        std::chrono::milliseconds pause;
        std::string frames;
    } cases[] = {
        {70ms, "tagged[DECACK2P] "},
        {wait - 1ms, "tagged[DECACK2P] "},
        {wait + 1ms, "garbled[] raw[DECACK2P] "},
    };
    for (const Case& c : cases) {
        FrameReader r(50ms);
        auto t = FrameReader::Clock::time_point{} + 1s;
        r.Feed(reinterpret_cast<const uint8_t*>(header.data()), header.size(), t);
        EXPECT_EQ(r.Deadline(), t + wait);
        r.Idle(t + c.pause);
        r.Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size(), t + c.pause);
        r.Idle(t + c.pause + 51ms);
        EXPECT_EQ(Summary(r.Take()), c.frames) << "after " << c.pause.count() << " ms";
    }
}

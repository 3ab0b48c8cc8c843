// The start sequences as both readers of unsolicited input take them: the
// command handler's (uncoded images too, a state per read) and the
// application's (demonstration messages in demo mode, a state that lasts).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devcomm/StartSequences.h"

namespace {

using Start = HSTART_RECOGNISER::Start;

// Both readers take coded raw images, JPEG pushes and tagged commands whatever these flags say.
// The flags only settle who gets uncoded images and who gets demonstration messages.
constexpr HSTART_RECOGNISER::TAKES Handler{.UncodedImages = true, .DemoMessages = false};
constexpr HSTART_RECOGNISER::TAKES Demo{.UncodedImages = false, .DemoMessages = true};

// One character a byte: '.' data, '-' taken into a sequence, else the start
// the byte completed (R raw image, J JPEG, T tagged command, X transport,
// M medical, F manufacturing, S shipment).
char Mark(Start start, bool inSequence)
{
    // The switch has no default and names each mark explicitly. A start value without a case here
    // falls through to '?', which no expected string contains, so it shows up as a mismatch.
    switch (start) {
    // The state only matters when no start was completed. A byte that completes one shows its
    // letter even though the recogniser is idle again by then.
    case Start::None: return inSequence ? '-' : '.';
    case Start::RawImagePush: return 'R';
    case Start::JpegPush: return 'J';
    case Start::TaggedCommand: return 'T';
    case Start::TransportDemo: return 'X';
    case Start::MedicalDemo: return 'M';
    case Start::ManufacturingDemo: return 'F';
    case Start::ShipmentDemo: return 'S';
    }
    return '?';
}

// The recogniser comes in by reference and keeps its state, so a second call continues a sequence
// the first one left half read. InSequence is asked after Feed, so '-' means that this very byte
// was taken.
std::string Trace(HSTART_RECOGNISER& recogniser, const std::string& bytes, HSTART_RECOGNISER::TAKES takes)
{
    std::string marks;
    for (const char c : bytes) {
        const Start start = recogniser.Feed(static_cast<uint8_t>(c), takes);
        marks += Mark(start, recogniser.InSequence());
    }
    return marks;
}

// Each call begins with a new, idle recogniser, so nothing carries over between traces.
std::string Trace(const std::string& bytes, HSTART_RECOGNISER::TAKES takes)
{
    HSTART_RECOGNISER recogniser;
    return Trace(recogniser, bytes, takes);
}

// The control characters are joined on separately because a hex escape takes in every hex digit
// that follows: "\x1e01" in one literal would be read as a single escape. The result is nine bytes
// long.
const std::string kTransport = std::string("[)>") + '\x1e' + "01" + '\x1d' + "96";
const std::string kSynFe = std::string("\x16\xfe", 2);

TEST(StartSequences, EachReaderTakesItsOwn)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* handler;  // under Handler
        const char* demo;     // under Demo
    };
    // A byte that breaks a sequence is data and is not tried as the beginning of another. In
    // "]!!)0bU(" under Demo, six bytes match, 'U' breaks the match and '(' is plain data, which
    // gives "------..". In "]]!!)8bT(" the second ']' is used up in breaking the first, so the
    // complete text behind it starts nothing.
    const Case cases[] = {
        {"coded raw image", "]!!)8bT(", "-------R", "-------R"},
        {"uncoded raw image: the handler's only", "]!!)0bU(", "-------R", "------.."},
        {"JPEG", "\xff\xd8\xff\xe0", "---J", "---J"},
        {"SYN FE", kSynFe, "-T", "-T"},
        {"FF D8 FF E9 FE is a tagged command", "\xff\xd8\xff\xe9\xfe", "----T", "----T"},
        {"shipment tag", "]!!)bil(", "----....", "-------S"},
        {"manufacturing tag", "]!!)mfg(", "----....", "-------F"},
        {"medical tag", "]!!)med(", "----....", "-------M"},
        {"transport header", kTransport, ".........", "--------X"},
        {"depth digit other than 0, 1, 8", "]!!)2bT(", "----....", "----...."},
        {"letters match with their case", "]!!)8Bt(", "-----...", "-----..."},
        {"a breaking ] starts nothing", "]]!!)8bT(", "-........", "-........"},
        {"a breaking SYN starts nothing", "\x16\x16\xfe", "-..", "-.."},
        {"a breaking FF starts nothing", "\xff\xff\xd8\xff\xe0", "-..-.", "-..-."},
        {"FF D8 FF and another byte", "\xff\xd8\xff\xe1z", "---..", "---.."},
        {"E9 then not FE", "\xff\xd8\xff\xe9\x16\xfe", "----..", "----.."},
        {"back to back", "]!!)1bT(" + kSynFe + "\xff\xd8\xff\xe0", "-------R-T---J", "-------R-T---J"},
        {"zero bytes are data", std::string("a\0b", 3), "...", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Trace(c.bytes, Handler), c.handler);
        EXPECT_EQ(Trace(c.bytes, Demo), c.demo);
    }
}

// Depth and Coded are read once the closing '(' has completed the start, so they must outlast the
// return to idle. Digit '8' has to give depth 8, and 'T' means coded while 'U' means uncoded.
TEST(StartSequences, ARawImageKeepsItsDepthAndCoding)
{
    for (const char digit : {'0', '1', '8'})
        for (const char coding : {'U', 'T'}) {
            HSTART_RECOGNISER recogniser;
            const std::string start = std::string("]!!)") + digit + "b" + coding + "(";
            EXPECT_EQ(Trace(recogniser, start, Handler), "-------R") << start;
            EXPECT_EQ(recogniser.Depth(), digit - '0') << start;
            EXPECT_EQ(recogniser.Coded(), coding == 'T') << start;
        }
}

TEST(StartSequences, ASplitSequenceNeedsTheStateKept)
{
    const std::vector<std::string> starts = {"]!!)8bT(", "\xff\xd8\xff\xe0", "\xff\xd8\xff\xe9\xfe", kTransport,
                                             "]!!)med("};
    // The cut runs from 1 to one short of the length, so neither part is empty and second.back()
    // is valid.
    for (const std::string& start : starts)
        for (size_t cut = 1; cut < start.size(); ++cut) {
            SCOPED_TRACE(start + " cut at " + std::to_string(cut));
            // The application's recogniser lasts from one read to the next.
            HSTART_RECOGNISER kept;
            const std::string first = Trace(kept, start.substr(0, cut), Demo);
            // Every proper prefix of a start must be taken without a break and without an early
            // start.
            EXPECT_EQ(first, std::string(cut, '-'));
            const std::string second = Trace(kept, start.substr(cut), Demo);
            // This and the next check belong together. The last mark is not '.', and as the
            // recogniser is idle it cannot be '-' either, so the last byte must have completed a
            // start.
            EXPECT_NE(second.back(), '.');
            EXPECT_FALSE(kept.InSequence());
            // The handler's starts afresh: the second part alone is no start.
            const std::string fresh = Trace(start.substr(cut), Handler);
            // Dashes are allowed because a remainder may open a sequence of its own. Cutting FF D8
            // FF E0 after two bytes leaves FF E0, which gives "-.".
            EXPECT_TRUE(fresh.find_first_not_of(".-") == std::string::npos) << fresh;
        }
}

// Garbled input drawn from the sequences' own bytes: a start is reported
// exactly where the bytes since the last idle state spell one of its forms.
TEST(StartSequences, GarbledInputStartsOnlyWhatItSpells)
{
    // The two flags mark forms that only one reader takes. Forms without either flag must be
    // recognised by both.
    struct Form {
        std::string bytes;
        char mark;
        bool uncoded = false;
        bool demo = false;
    };
    std::vector<Form> forms;
    for (const char digit : {'0', '1', '8'}) {
        forms.push_back({std::string("]!!)") + digit + "bT(", 'R'});
        forms.push_back({std::string("]!!)") + digit + "bU(", 'R', true});
    }
    forms.push_back({"\xff\xd8\xff\xe0", 'J'});
    forms.push_back({kSynFe, 'T'});
    forms.push_back({"\xff\xd8\xff\xe9\xfe", 'T'});
    forms.push_back({kTransport, 'X', false, true});
    forms.push_back({"]!!)med(", 'M', false, true});
    forms.push_back({"]!!)mfg(", 'F', false, true});
    forms.push_back({"]!!)bil(", 'S', false, true});

    // 'x' occurs in no form, so it is data wherever it appears. Bytes shared by several forms are
    // in the alphabet repeatedly and are drawn more often, which makes near misses common.
    std::string alphabet = "x";
    for (const Form& f : forms)
        alphabet += f.bytes;
    // The seed is fixed and the generator's output is laid down by the standard, so a failure
    // comes back at the same byte on every run.
    std::mt19937 random(50);
    for (const HSTART_RECOGNISER::TAKES takes : {Handler, Demo}) {
        // Whole forms dropped among single bytes, so that starts do occur.
        std::string input;
        while (input.size() < 20000) {
            if (random() % 8 == 0)
                input += forms[random() % forms.size()].bytes;
            else
                input += alphabet[random() % alphabet.size()];
        }
        HSTART_RECOGNISER recogniser;
        std::vector<bool> idleBefore;
        int starts = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            // Recorded before the byte is fed: entry k tells whether the recogniser was idle just
            // before byte k.
            idleBefore.push_back(!recogniser.InSequence());
            const char mark = Mark(recogniser.Feed(static_cast<uint8_t>(input[i]), takes), recogniser.InSequence());
            char spelled = '.';
            for (const Form& f : forms) {
                if ((f.uncoded && !takes.UncodedImages) || (f.demo && !takes.DemoMessages)) continue;
                const size_t n = f.bytes.size();
                // A form of n bytes ending at i begins at i + 1 - n. The first test keeps that
                // unsigned difference from wrapping near the beginning of the input. The idle test
                // rejects text whose first byte only broke an earlier sequence, as in "]]!!)8bT(".
                if (i + 1 >= n && idleBefore[i + 1 - n] && input.compare(i + 1 - n, n, f.bytes) == 0) spelled = f.mark;
            }
            // Compared when either side claims a start, so both missed and invented starts are
            // caught. Dots and dashes count alike here.
            if (spelled != '.' || (mark != '.' && mark != '-')) {
                ASSERT_EQ(mark, spelled) << "at byte " << i;
                ++starts;
            }
        }
        // Guards against a run that passes only because hardly any start occurred.
        EXPECT_GT(starts, 100);
    }
}

}  // namespace

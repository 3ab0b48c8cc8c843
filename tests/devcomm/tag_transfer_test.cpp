// Moving tagged commands over the virtual-clock link: the frame header, the
// protocol announcement, raw and block-transfer data modes, and the answers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "devcomm/HModem.h"
#include "devcomm/HTag.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagTransfer.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "strings/HString.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/HModemPeers.h"
#include "tests/devcomm/HModemWire.h"
#include "tests/devcomm/support/TestLink.h"

using namespace hmwire;
namespace st = wire::status;

namespace {

// The count field of a frame has its low byte first, so Count(10) is 0A 00 00 00.
std::string Count(unsigned n) { return Le(n, 4); }

struct HeaderRead {
    int status;
    std::string name;
    unsigned count;
    std::string left;
    std::string raw;
    std::string text;
};

// The first argument is what an earlier read has already delivered, the second what the link still
// has to give. After the call, left holds the bytes behind the name, and raw holds only those
// fetched from the link.
HeaderRead ReadHeader(const std::string& already, const std::string& onLink)
{
    TestLink link;
    link.Feed(onLink);
    HSTRING data = Text(already);
    HSTRING name(20, true);
    HSTRING raw(20, true);
    unsigned count = 0;
    char text[64];
    int status = HTAG::ReadCommandHeader(text, &data, &name, &count, &link, &raw);
    return {status, Bytes(name), count, Bytes(data), Bytes(raw), text};
}

TEST(TagTransferHeader, ReadsFromWhatArrivedAndThenFromTheLink)
{
    std::string frame = Framed("SYSINF1PRSPREQ" + GS);
    HeaderRead all = ReadHeader(frame, "");
    EXPECT_EQ(all.status, st::Success);
    EXPECT_EQ(all.name, "SYSINF");
    // The count takes in the name: 6 bytes of SYSINF, 8 of "1PRSPREQ" and the GS make 15.
    EXPECT_EQ(all.count, 15u);
    EXPECT_EQ(all.left, "1PRSPREQ" + GS);
    EXPECT_EQ(all.raw, "");
    EXPECT_EQ(all.text, "Successfully received command");

    // Three bytes have arrived; the rest of the header comes from the link.
    HeaderRead split = ReadHeader(frame.substr(0, 3), frame.substr(3, 10));
    EXPECT_EQ(split.status, st::Success);
    EXPECT_EQ(split.name, "SYSINF");
    EXPECT_EQ(split.raw, frame.substr(3, 10));
    EXPECT_EQ(split.left, "");
}

TEST(TagTransferHeader, EachFaultHasItsStatus)
{
    const std::string syn = "\x16\xFE";
    struct Case {
        std::string bytes;
        int status;
    };
    // A count of 5 is too small for a six-letter name, and "IMG" ends before the name is complete;
    // both give HeaderNoName. The empty input is reported as a missing first byte.
    const Case cases[] = {
        {"M" + Count(10) + "\rIMGSHP", st::HeaderNoSyn},
        {"\x16M" + Count(10) + "\rIMGSHP", st::HeaderNoTagByte},
        {syn + Count(8388609) + "\rIMGSHP", st::HeaderTooLong},
        {syn + Count(10) + "xIMGSHP", st::HeaderNoCr},
        {syn + "\x0A\x00", st::HeaderShortCount},
        {syn + Count(5) + "\rIMGSH", st::HeaderNoName},
        {syn + Count(10) + "\rIMG", st::HeaderNoName},
        {"", st::HeaderNoSyn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Every fault must give the same status whether its bytes come from the link or have
        // arrived before the call.
        EXPECT_EQ(ReadHeader("", c.bytes).status, c.status);
        EXPECT_EQ(ReadHeader(c.bytes, "").status, c.status);
    }
    // The refused count is still handed back, so a caller can report it.
    EXPECT_EQ(ReadHeader("", syn + Count(8388609) + "\rIMGSHP").count, 8388609u);
}

// Receiving ---------------------------------------------------------------------

struct Receiving {
    TestLink link;
    char text[120] = "";
};

TEST(TagTransferReceive, AnnouncedFourMeansHModemWhateverTheClassDefault)
{
    Receiving r;
    HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
    // The class starts with P 2, so the 4 checked below can only come from the announcement.
    ASSERT_EQ(script.P, 2);
    // In a block transfer the parameter text travels inside the blocks together with the payload.
    // Here that is 15 + 1500 = 1515 bytes: a full block of 1024 and a second one holding 491 that
    // is filled up to size.
    std::string body = "\"A.KSL\"FILE1WG" + GS + Sample(1500);
    r.link.Feed("4P");
    r.link.ReplyTo(START, LEAD);
    r.link.ReplyTo(ACK, StandardHeader(2048, static_cast<uint32_t>(body.size()), 0));
    r.link.ReplyTo(ACK, Block(1, body.substr(0, 1024), 1024));
    r.link.ReplyTo(ACK, Block(2, body.substr(1024), 1024));
    r.link.ReplyTo(ACK, EOT);
    // The first EOT is answered with NAK, and the transfer ends only when the sender repeats it.
    r.link.ReplyTo(NAK, EOT);
    HSTRING pending(64, true);
    HSTRING announcement(20, true);
    // The remaining length counts the two announcement bytes as well as the body. Only the body is
    // left in pending, while the announcement goes to its own string.
    ASSERT_TRUE(script.ReceiveData(&pending, r.text, static_cast<int>(2 + body.size()), &announcement));
    EXPECT_EQ(script.P, 4);
    EXPECT_EQ(Bytes(announcement), "4P");
    EXPECT_EQ(Bytes(pending), body);
    EXPECT_STREQ(r.text, "Successfully received HTag data");
}

TEST(TagTransferReceive, WithoutAnnouncementTheItemsAreReadAsProtocolTwo)
{
    Receiving r;
    HTAG_CALIBRATION calibration(wire::command::VRFCAL, &r.link, &r.link, nullptr);
    // A digit and another name, or no digit at all: items, not an announcement.
    for (std::string rest : {"1CR1PRSPREQ" + GS + "DATE 3 abc", GS + "DATE 3 abc"}) {
        SCOPED_TRACE(rest);
        // Three bytes are pending and the rest is on the link. What was looked at while searching
        // for an announcement must stay in pending, or the parse below would lose the start of the
        // first item.
        r.link.Feed(rest.substr(3));
        HSTRING pending = Text(rest.substr(0, 3));
        ASSERT_TRUE(calibration.ReceiveData(&pending, r.text, static_cast<int>(rest.size()), nullptr));
        EXPECT_EQ(calibration.P, 2);
        EXPECT_EQ(Bytes(pending), rest);
        EXPECT_EQ(calibration.ParseCommand(&pending, false), st::Success);
    }
}

TEST(TagTransferReceive, AnnouncementFaults)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The name after the digits must be a capital P, although parameter names elsewhere match in
    // any case. A byte that is no digit at the start is a bad protocol, while digits with nothing
    // after them run into the timeout.
    const Case cases[] = {
        {"4X\"a\"FILE" + GS, "Incorrect protocol parameter name\r\n"},
        {"4p\"a\"FILE" + GS, "Incorrect protocol parameter name\r\n"},
        {"X4P", "Bad protocol\r\n"},
        {"44", "Timeout while waiting for protocol\r\n"},
        {"", "Timeout while waiting for protocol\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // P is always sent by this class: no announcement, no command.
        Receiving r;
        HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
        r.link.Feed(c.bytes);
        HSTRING pending(64, true);
        EXPECT_FALSE(script.ReceiveData(&pending, r.text, 20, nullptr));
        EXPECT_EQ(std::string(r.text), c.text);
    }
}

TEST(TagTransferReceive, OverflowingDigitsAreNoProtocolOfTheBlockTransfer)
{
    Receiving r;
    HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
    // 4294967299 would wrap to 3 in 32 bits.
    std::string rest = "4294967299P" + GS + "xyz";
    r.link.Feed(rest);
    HSTRING pending(64, true);
    ASSERT_TRUE(script.ReceiveData(&pending, r.text, static_cast<int>(rest.size()), nullptr));
    // The number stops at INT_MAX instead of wrapping. That is none of the block transfer
    // protocols, so the rest is taken as raw bytes.
    EXPECT_EQ(script.P, INT_MAX);
    EXPECT_EQ(Bytes(pending), GS + "xyz");
}

TEST(TagTransferReceive, RawDataInPiecesUntilTheCountIsThere)
{
    Receiving r;
    HTAG_FILE file(wire::command::FILSTO, &r.link, &r.link, nullptr);
    // The whole is 2 + 7 + 1 + 25000 = 25010 bytes. With 100 of them already pending, 24910 come
    // from the link, which gives the pieces 10000, 10000 and 4910 below.
    std::string rest = "2P\"F\"FILE" + GS + Sample(25000);
    r.link.Feed(rest.substr(100));
    HSTRING pending = Text(rest.substr(0, 100));
    ASSERT_TRUE(file.ReceiveData(&pending, r.text, static_cast<int>(rest.size()), nullptr));
    EXPECT_EQ(Bytes(pending), rest.substr(2));
    std::vector<unsigned> pieces;
    for (const auto& p : r.link.Polls)
        pieces.push_back(p.done);
    EXPECT_EQ(pieces, (std::vector<unsigned>{10000, 10000, 4910}));

    Receiving cut;
    HTAG_FILE short_(wire::command::FILSTO, &cut.link, &cut.link, nullptr);
    // After the announcement 800 bytes are due and 500 arrive, so the text names the missing 300.
    cut.link.Feed("2P" + std::string(500, 'a'));
    HSTRING held(16, true);
    EXPECT_FALSE(short_.ReceiveData(&held, cut.text, 2 + 800, nullptr));
    EXPECT_STREQ(cut.text, "Timeout while waiting for remaining 300 bytes of HTag data\r\n");
    EXPECT_EQ(held.Length, 500u);  // what came stays
}

TEST(TagTransferReceive, BlockTransferFailuresHaveTheirTexts)
{
    struct Case {
        std::string afterHeader;
        std::string text;
    };
    std::string header = StandardHeader(1024, 1024, 0);
    std::string block = Block(1, Sample(1024), 1024);
    std::string badComplement = block;
    // Byte 2 holds the inverse of the block number in byte 1, so a 7 there cannot belong to block
    // 1.
    badComplement[2] = 7;
    const Case cases[] = {
        {ESC, "Transmitter terminated HMODEM\r\n"},
        {"", "Illegal HMODEM block size received\r\n"},
        {"\x02", "Timeout while waiting for HMODEM block number\r\n"},
        {badComplement, "Mismatched HMODEM inverse block number\r\n"},
        {block.substr(0, 800), "Timeout while waiting for HMODEM data block\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Receiving r;
        HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
        r.link.Feed("4P");
        // In the empty case the link stays silent after the announcement, so not even the transfer
        // header arrives.
        if (!c.afterHeader.empty()) {
            r.link.ReplyTo(START, LEAD);
            r.link.ReplyTo(ACK, header);
            r.link.ReplyTo(ACK, c.afterHeader);
            // The receiver answers a bad block with NAK and tries again. The same fault is queued
            // for two retries, so that the text comes from the fault itself and not from a link
            // that has run dry.
            r.link.ReplyTo(NAK, c.afterHeader);
            r.link.ReplyTo(NAK, c.afterHeader);
        }
        HSTRING pending(64, true);
        EXPECT_FALSE(script.ReceiveData(&pending, r.text, 1200, nullptr));
        EXPECT_EQ(std::string(r.text), c.text);
    }
}

TEST(TagTransferReceive, AnnouncedSizeAboveTheCommandMaximumIsRefused)
{
    Receiving r;
    r.link.MaximumCommandLength = 4096;
    HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
    r.link.Feed("5P");
    r.link.ReplyTo(START, LEAD);
    r.link.ReplyTo(ACK, StandardHeader(1024, 100000, 6));
    HSTRING pending(64, true);  // grows, but not past the maximum
    EXPECT_FALSE(script.ReceiveData(&pending, r.text, 100000, nullptr));
    EXPECT_STREQ(r.text, "Transmit HMODEM data too large\r\n");
    // No block is queued, so the refusal rests on the size in the header alone. The final ESC
    // tells the sender to stop.
    EXPECT_EQ(r.link.Written().back(), ESC[0]);
}

TEST(TagTransferReceive, AnswersByPrspreqOrOnFailureWhenAsked)
{
    struct Case {
        std::string rest;
        bool nakOnFailure;
        std::string answer;
        int status;
    };
    // PRSPREQ 1 asks for an answer: ACK on success, and NAK for the 9P that is out of range. With
    // PRSPREQ 0 or without the item the link stays silent, unless nakOnFailure is given and the
    // command fails.
    const Case cases[] = {
        {"2P1PRSPREQ" + GS + "data", false, ACK, st::Success},
        {"2P1PRSPREQ9P" + GS, false, NAK, st::Rejected},
        {"2P0PRSPREQ" + GS + "data", false, "", st::Success},
        {"2P\"x", false, "", st::NoGroupSeparator},
        {"2P\"x", true, NAK, st::NoGroupSeparator},
        {"2P1PRSPREQ" + GS + "data", true, "", -1},  // fails in transfer: the link is cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        Receiving r;
        HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
        int remaining = static_cast<int>(c.rest.size());
        // The -1 is a marker of this test, not a status. Such a case gets its bytes through the
        // link and announces ten more than there are, so the transfer times out; the other cases
        // pass everything in data.
        if (c.status == -1) {
            r.link.Feed(c.rest);
            remaining += 10;
        }
        HSTRING data = Text(c.status == -1 ? "" : c.rest);
        int status = script.ReceiveCommand(&data, r.text, remaining, c.nakOnFailure);
        if (c.status == -1) {
            EXPECT_EQ(status, st::TransferFailed);
            // PRSPREQ was never parsed, as the transfer failed first. The NAK comes from
            // nakOnFailure alone.
            EXPECT_EQ(r.link.Written(), NAK);
        } else {
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(r.link.Written(), c.answer);
        }
    }
}

TEST(TagTransferReceive, WithoutDataTheCommandReceivesIntoItsOwnPayload)
{
    Receiving r;
    HTAG_SCRIPT script(wire::command::KSLSMS, &r.link, &r.link, nullptr);
    std::string rest = "2P\"B.KSL\"FILE" + GS + "payload bytes";
    r.link.Feed(rest);
    // With null the command receives into its own Data. The announcement and the parameters pass
    // through it too, and after the parse only the payload is left.
    EXPECT_EQ(script.ReceiveCommand(nullptr, r.text, static_cast<int>(rest.size()), false), st::Success);
    EXPECT_EQ(Bytes(script.Data), "payload bytes");
    EXPECT_EQ(Bytes(script.FILE), "B.KSL");
}

// Sending -----------------------------------------------------------------------

TEST(TagTransferSend, RawBodyGoesInPiecesAfterTheHeader)
{
    TestLink link;
    HTAG_SCRIPT script(wire::command::KSLSMS, &link, &link, nullptr);
    HSTRING header = Text("HEADER");
    HSTRING body = Text(Sample(5000));
    char text[80];
    ASSERT_TRUE(script.TransmitData(&header, &body, text, false));
    EXPECT_STREQ(text, "Successfully transmitted HTag data");
    std::vector<size_t> writes;
    for (const auto& w : link.Writes())
        writes.push_back(w.size());
    // The header is written on its own, then the body in pieces of at most 2048 bytes: 2048 + 2048
    // + 904 = 5000.
    EXPECT_EQ(writes, (std::vector<size_t>{6, 2048, 2048, 904}));
    EXPECT_EQ(link.Written(), "HEADER" + Sample(5000));
    EXPECT_EQ(link.Events.front(), "Progress:0/-1");
    EXPECT_EQ(link.Events.back(), "Progress:5006/-1");
    ASSERT_EQ(link.Polls.size(), 4u);
    // There is one poll after each write. Its done value is the size of that piece, while total
    // adds up to 6 + 5000 = 5006.
    EXPECT_EQ(link.Polls[0].done, 6u);
    EXPECT_EQ(link.Polls[3].done, 904u);
    EXPECT_EQ(link.Polls[3].total, 5006u);

    TestLink stopping;
    stopping.StopAfterPolls = 2;
    HTAG_SCRIPT again(wire::command::KSLSMS, &stopping, &stopping, nullptr);
    EXPECT_FALSE(again.TransmitData(&header, &body, text, false));
    // Two polls let the transfer go on and the third ends it. By then the header and two body
    // pieces are out, so a stop takes back nothing already written, and the last 904 bytes are not
    // sent.
    EXPECT_EQ(stopping.Writes().size(), 3u);
}

TEST(TagTransferSend, BlockTransferModesCarryTheirMethod)
{
    std::string payload(6000, 'k');
    for (int protocol : {3, 4, 5}) {
        SCOPED_TRACE(protocol);
        TestLink link;
        ScriptedReceiver receiver;
        receiver.Attach(link);
        link.Feed(START, 5);
        HTAG_SCRIPT script(wire::command::KSLSMS, &link, &link, nullptr);
        ASSERT_EQ(script.SetParameter(wire::param::P, protocol), st::Success);
        script.Data.Copy(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<unsigned>(payload.size()));
        char text[100];
        ASSERT_EQ(script.SendCommand(text, false), st::Success) << text;

        // The framed header with its announcement goes first, as the lead-in.
        HSTRING header(64, true), body(64, true);
        // The command is formatted a second time to learn what should have gone out: the header as
        // the first write and the body through the blocks.
        ASSERT_TRUE(script.FormatWithPayload(&header, &body, true));
        EXPECT_EQ(receiver.writes[0], Bytes(header));
        EXPECT_NE(Bytes(header).find("KSLSMS" + std::to_string(protocol) + "P"), std::string::npos);
        const int method = HModemMethodForProtocol(protocol);
        // The method byte is at offset 20 of the transfer header. It has to match the protocol,
        // because a receiver picks its way of restoring the data by it.
        EXPECT_EQ(static_cast<unsigned char>(receiver.header[16 + 4]), method);
        HSTRING restored = Text(receiver.Payload());
        ASSERT_TRUE(DecompressString(&restored, method, false, static_cast<int>(body.Length)));
        // Restoring may give more bytes than the body had, so the surplus is cut off before the
        // comparison.
        restored.Length = std::min(restored.Length, body.Length);
        EXPECT_EQ(Bytes(restored), Bytes(body));
    }
}

TEST(TagTransferSend, BlockTransferFailuresHaveTheirTexts)
{
    TestLink link;
    HTAG_SCRIPT script(wire::command::KSLSMS, &link, &link, nullptr);
    script.SetParameter(wire::param::P, 4);
    char text[100];
    // Nothing is queued on the link, so the start signal of a receiver does not come and no block
    // is sent.
    EXPECT_EQ(script.SendCommand(text, false), st::TransferFailed);
    EXPECT_STREQ(text, "HModem Download - Receiver not ready to receive data\r\n");

    const std::pair<int, const char*> texts[] = {
        {5, "HModem Download - Receiver not responding after download completion\r\n"},
        {6, "HModem Download - Receiver NAKed download operation; terminating...\r\n"},
        {7, "HModem Download - Timeout while waiting for receiver response\r\n"},
        {10, "HModem Download - Receiver terminated download\r\n"},
        {21, "Error while transmitting HMODEM image\r\n"},
    };
    for (auto [code, expected] : texts)
        EXPECT_STREQ(HModemSendText(code), expected);
    EXPECT_STREQ(HModemReceiveText(wire::hmodem::ResultRestoreFailed), "Error while receiving HMODEM HTag data\r\n");
}

TEST(TagTransferSend, ResultTextsAreCutToTheCallersBuffer)
{
    TestLink link;
    HTAG_SCRIPT script(wire::command::KSLSMS, &link, &link, nullptr);
    script.SetParameter(wire::param::P, 4);
    char small[12];
    // The buffer is filled with x so that the closing zero must come from SendCommand. Twelve
    // bytes leave room for eleven characters, which is just "HModem Down".
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(script.SendCommand(small, false), st::TransferFailed);
    EXPECT_STREQ(small, "HModem Down");
}

TEST(TagTransferSend, SentCommandIsReadBackByTheReceivingSide)
{
    TestLink out;
    HTAG_FILE file(wire::command::FILSTO, &out, &out, nullptr);
    file.FILE.Copy("CONFIG.TXT");
    file.Data.Copy("some file contents");
    char text[80];
    ASSERT_EQ(file.SendCommand(text, false), st::Success);

    TestLink in;
    // Everything the sender wrote, frame included, becomes the input of a second link, so both
    // directions are checked against each other.
    in.Feed(out.Written());
    HSTRING data(16, true);
    HSTRING name(8, true);
    HSTRING raw(8, true);
    unsigned count = 0;
    ASSERT_EQ(HTAG::ReadCommandHeader(text, &data, &name, &count, &in, &raw), st::Success);
    HTAG_FILE received(reinterpret_cast<const char*>(name.Buffer), &in, &in, nullptr);
    // The count from the frame includes the six letters of the name, which ReadCommandHeader has
    // already taken off. Without the subtraction the receiver would wait for six bytes that do not
    // come.
    EXPECT_EQ(received.ReceiveCommand(&data, text, static_cast<int>(count) - 6, false), st::Success);
    EXPECT_EQ(Bytes(received.FILE), "CONFIG.TXT");
    EXPECT_EQ(Bytes(received.Data), "some file contents");
}

}  // namespace

// The block transfer's receiving side against a scripted sender on the
// virtual-clock link: the sender's bytes follow the receiver's answers.
#include <gtest/gtest.h>

#include <zlib.h>

#include "devcomm/HModem.h"
#include "devcomm/WireConstants.h"
#include "strings/HString.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/HModemWire.h"
#include "tests/devcomm/support/TestLink.h"

using namespace hmwire;
namespace hm = wire::hmodem;

namespace {

// A transfer is scripted completely before it runs: each Then queues what the sender writes once
// the receiver has written a given answer, and Receive then plays the script through. The same
// answer may be scripted many times, and its replies are used in the order they were queued.
struct ReceiverRun {
    TestLink link;
    // Takes the address of link while it is being constructed, so link has to stay declared above
    // it.
    HMODEM modem{&link, &link, nullptr};
    // A string that may grow, so transfers longer than its first 2048 bytes still fit.
    HSTRING data{2048, true};

    // The sender's next bytes, once the receiver has written answer.
    ReceiverRun& Then(const std::string& answer, const std::string& bytes, unsigned afterMs = 0)
    {
        link.ReplyTo(answer, bytes, afterMs);
        return *this;
    }
    // A sender that starts with the header.
    ReceiverRun& Header(const std::string& header) { return Then(START, LEAD).Then(ACK, header); }
    // Each of the written blocks after the ACK of the one before.
    ReceiverRun& EachAfterAck(const std::string& blocks)
    {
        // The loop has no step of its own because blocks differ in length. The first byte tells
        // which: \x01 starts a small block of 3 + 128 + 2 = 133 bytes, and the other kind takes 3
        // + 1024 + 2 = 1029. For 1152 data bytes the cuts fall at 0 and 1029.
        for (size_t at = 0; at < blocks.size();) {
            const size_t size = blocks[at] == '\x01' ? 133 : 1029;
            Then(ACK, blocks.substr(at, size));
            at += size;
        }
        return *this;
    }
    // The default maximum is 8 MiB (8 * 1024 * 1024), far above any payload here, so only the
    // tests that pass their own maximum meet that limit.
    int Receive(unsigned maximum = 8388608) { return modem.Receive(&data, maximum); }
    std::string Answers() const
    {
        // Joins the separate writes, so the tests check the order of the answer bytes but not how
        // they were grouped into writes.
        std::string out;
        for (const auto& w : link.Writes())
            out += w;
        return out;
    }
    std::vector<std::string> Retries() const { return link.EventTexts("Retry"); }
};

// Packs data into one complete zlib stream. The buffer starts at compressBound's size and is cut
// to total_out afterwards, because the real length is known only once deflate has run.
std::string Deflated(const std::string& data, int strategy)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    // Zeroed because deflateInit2 reads the allocator fields, where null selects zlib's own
    // allocator.
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 15, 8, strategy);
    // The input field is a pointer to non-const bytes, hence the const_cast; deflate only reads
    // through it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(size);
    // The whole input and the whole output buffer are handed over at once, so one call with
    // Z_FINISH can write the stream to its end.
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

TEST(HModemReceiver, HundredBytesWithTheRepeatedEot)
{
    ReceiverRun run;
    std::string data = Sample(100);
    // With 1 as the header's last value the first EOT is NAKed and only its repeat is ACKed.
    // Scripts that pass 0 there send a single EOT.
    run.Header(StandardHeader(128, 100, 0, 1)).Then(ACK, Block(1, data, 128)).Then(ACK, EOT).Then(NAK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
    // In order: the request, the ACKs of lead byte, header and block, the NAK of the first EOT and
    // the ACK of the second.
    EXPECT_EQ(run.Answers(), START + ACK + ACK + ACK + NAK + ACK);
    // The announced length counts the bytes on the wire, padding included, while the data above
    // are cut to the real 100.
    EXPECT_EQ(run.modem.AnnouncedLength, 128u);
    bool reported = false;
    // Other polls may report other positions, so one poll showing the finished 128 of 128 is
    // enough.
    for (const auto& p : run.link.Polls)
        reported |= p.done == 128 && p.total == 128;
    EXPECT_TRUE(reported);
}

TEST(HModemReceiver, AHeaderThatAnnouncesNothingIsAnEmptySuccess)
{
    // Our sender ends after such a header; another may still send its EOT.
    for (bool eot : {false, true}) {
        SCOPED_TRACE(eot);
        ReceiverRun run;
        run.Header(StandardHeader(0, 0, 0, 1));
        if (eot) run.Then(ACK, EOT).Then(NAK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(run.data.Length, 0u);
        // Both runs share the first three answers. Only a sender that does write an EOT gets the
        // NAK and ACK for it.
        EXPECT_EQ(run.Answers(), START + ACK + ACK + (eot ? NAK + ACK : ""));
        // The silence of a sender that stops after its header must not be taken for a missing
        // block and retried.
        EXPECT_TRUE(run.Retries().empty());
    }
}

TEST(HModemReceiver, TakesSmallAndLargeLastBlocksAndCutsThePadding)
{
    // 1152 is exactly 1024 + 128, so it ends in a small block. 1153 leaves 129 bytes, too many for
    // a small one, and pads to 2048. 2048 needs no padding, and 1 becomes a single block of 128.
    for (unsigned length : {1152u, 1153u, 2048u, 1u}) {
        SCOPED_TRACE(length);
        ReceiverRun run;
        std::string data = Sample(length);
        unsigned padded = HMODEM::PaddedTotal(length, false);
        // The header carries both sizes: padded says how many bytes will arrive, length where to
        // cut them.
        run.Header(StandardHeader(padded, length, 0, 0));
        run.EachAfterAck(Blocks(data)).Then(ACK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(Bytes(run.data), data);
    }
}

TEST(HModemReceiver, BlockNumbersWrapToZero)
{
    ReceiverRun run;
    std::string data = Sample(257 * 1024, 3);
    run.Header(StandardHeader(257 * 1024, 257 * 1024, 0, 0));
    // The number travels in one byte: block 255 is followed by number 0 for the 256th block and 1
    // for the 257th. A receiver that compared against an unwrapped count would refuse the 256th.
    for (unsigned n = 1; n <= 257; ++n)
        run.Then(ACK, Block(n, data.substr((n - 1) * 1024, 1024), 1024));
    run.Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
}

TEST(HModemReceiver, RepeatedBlocksAreTakenBackAndKeptOnce)
{
    // The sender lost the last ACK (or two, when it ran a block ahead),
    // resynchronises and writes those blocks again.
    for (unsigned repeated : {1u, 2u}) {
        SCOPED_TRACE(repeated);
        ReceiverRun run;
        std::string data = Sample(3 * 1024, 11);
        // Cuts out the nth block, counted from 1: block 2 holds bytes 1024 to 2047.
        auto block = [&](unsigned n) { return Block(n, data.substr((n - 1) * 1024, 1024), 1024); };
        // After the third block the sender writes a recovery byte in place of block 4. The
        // receiver NAKs the first one and ACKs the second, and that ACK releases the repeated
        // blocks.
        run.Header(StandardHeader(3072, 3072, 0, 0))
            .Then(ACK, block(1))
            .Then(ACK, block(2))
            .Then(ACK, block(3))
            .Then(ACK, RECOVERY)
            .Then(NAK, RECOVERY);
        // With repeated = 1 only block 3 comes again; with repeated = 2 blocks 2 and 3 do.
        for (unsigned n = 4 - repeated; n <= 3; ++n)
            run.Then(ACK, block(n));
        run.Then(ACK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(Bytes(run.data), data);
        auto retries = run.Retries();
        // Both texts say retry #0: neither the recovery byte nor the take-back uses up one of the
        // allowed retries.
        ASSERT_EQ(retries.size(), 2u);
        EXPECT_EQ(retries[0], "Received recovery byte; retry #0 : block #4\r\n");
        EXPECT_EQ(retries[1],
                  "Lower block number " + std::to_string(4 - repeated) + "; retry #0 : expecting block #4\r\n");
        bool leveled = false;
        // Progress has to step back with the data: to 2048 when one block is taken back, to 1024
        // when two are.
        for (const auto& e : run.link.Events)
            leveled |= e == "Progress:" + std::to_string(3072 - 1024 * repeated) + "/-1";
        EXPECT_TRUE(leveled);
    }
}

// Number 0 is one below the expected 1, exactly as a genuine repeat would be. The number alone
// cannot decide, so the receiver must also look at what it holds. Unlike a take-back, this counts
// as retry #1.
TEST(HModemReceiver, TakeBackOnlyOfBlocksReallyHeld)
{
    ReceiverRun run;
    std::string data = Sample(1024);
    // Block 0 before anything was accepted: not a repeat, a bad number.
    run.Header(StandardHeader(1024, 1024, 0, 0))
        .Then(ACK, Block(0, data, 1024))
        .Then(NAK, Block(1, data, 1024))
        .Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
    EXPECT_EQ(run.Retries()[0], "Bad block number 0; retry #1 : expecting block #1\r\n");
}

TEST(HModemReceiver, DamagedBlocksAreRefusedWithTheirRetryText)
{
    std::string data = Sample(1024, 5);
    std::string good = Block(1, data, 1024);
    std::string badCrc = good;
    // Offset 500 lies in the data, which fill bytes 3 to 1026. The CRC at the end stays that of
    // the undamaged data, so the two no longer match.
    badCrc[500] ^= 0x40;
    std::string wrongComplement = good;
    // The complement of number 1 is 254, so 0 cannot belong to it.
    wrongComplement[2] = 0;
    struct Case {
        const char* name;
        std::string sent;
        int code;
        std::string text;
    };
    std::string crcText;
    {
        char buffer[120];
        // The sent CRC is the one for the good data, and the other is what the receiver computes
        // over the damaged 1024 bytes after the three leading ones.
        std::snprintf(buffer, sizeof buffer, "CRC mismatch (%X sent vs. %X); retry #1 : block # 1\r\n", Crc(data),
                      Crc(badCrc.substr(3, 1024)));
        crcText = buffer;
    }
    // The truncated cases stop at each field in turn: 1 byte is the start alone, 2 add the number,
    // 600 end within the data, and 1028 lack only the last CRC byte.
    const Case cases[] = {
        {"crc", badCrc, hm::ResultBadCrc, crcText},
        {"complement", wrongComplement, hm::ResultBadComplement, "Bad inverse block number; retry #1 : block #1\r\n"},
        {"short data", good.substr(0, 600), hm::ResultShortData, "Failed to read data packet; retry #1 : block #1\r\n"},
        {"no crc", good.substr(0, 1028), hm::ResultNoCrc, "Failed to read CRC; retry #1 : block #1\r\n"},
        {"no number", good.substr(0, 1), hm::ResultNoBlockNumber,
         "Failed to read block number; retry #1 : block #1\r\n"},
        {"no complement", good.substr(0, 2), hm::ResultNoComplement,
         "Failed to read inverse block number; retry #1 : block #1\r\n"},
        {"bad start", "Z", hm::ResultBadBlockStart, "Bad block size; retry #1 : block #1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A damaged block is NAKed and the good copy accepted.
        ReceiverRun run;
        run.Header(StandardHeader(1024, 1024, 0, 0)).Then(ACK, c.sent).Then(NAK, good).Then(ACK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(Bytes(run.data), data);
        ASSERT_FALSE(run.Retries().empty());
        EXPECT_EQ(run.Retries()[0], c.text);

        // Three in a row end the transfer with ESC and the last failure's code.
        ReceiverRun failing;
        // The first copy follows the header's ACK and the next two each follow a NAK. The third
        // failure is answered with ESC instead of another NAK.
        failing.Header(StandardHeader(1024, 1024, 0, 0)).Then(ACK, c.sent).Then(NAK, c.sent).Then(NAK, c.sent);
        EXPECT_EQ(failing.Receive(), c.code);
        EXPECT_EQ(failing.Answers().back(), ESC[0]);
    }
}

TEST(HModemReceiver, SilenceIsNakedUntilTheRetryLimit)
{
    ReceiverRun run;
    run.Header(StandardHeader(1024, 1024, 0, 0));
    EXPECT_EQ(run.Receive(), hm::ResultNoBlockStart);
    // Three silent waits give two NAKs and then ESC: the failure that reaches the limit is not
    // NAKed any more.
    EXPECT_EQ(run.Answers(), START + ACK + ACK + NAK + NAK + ESC);
    EXPECT_EQ(run.Retries().back(), "Failed to read block size (0 bytes); retry #3 : block #1\r\n");
}

TEST(HModemReceiver, UnknownMethodIsNakedAndTheDataComeUncompressed)
{
    ReceiverRun run;
    std::string data = Sample(300);
    // 300 bytes pad to one block of 1024, so the first 1029 bytes are all that Blocks produces.
    run.Header(StandardHeader(128, 300, 9, 0)).Then(NAK, Blocks(data).substr(0, 1029)).Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
    EXPECT_EQ(run.Retries()[0], "Compression mode 9 not recognized by receiver\r\n");
    // 128 was the size of the compressed form. As the data now come uncompressed, the header's
    // other size, 300, takes its place and also cuts the padding.
    EXPECT_EQ(run.modem.AnnouncedLength, 300u);
}

TEST(HModemReceiver, HeaderFailuresAreNakedAndTheDataKeptWhole)
{
    std::string data = Sample(100);
    std::string header = StandardHeader(128, 100, 0, 0);
    std::string damaged = header;
    // Changes one bit within the items and leaves the CRC behind them alone. The CRC covers the
    // first 128 bytes of the header.
    damaged[10] ^= 1;
    char crcText[80];
    std::snprintf(crcText, sizeof crcText, "CRC mismatch (%X sent vs. %X) on header block\r\n",
                  Crc(header.substr(0, 128)), Crc(damaged.substr(0, 128)));
    struct Case {
        std::string header;
        std::string text;
    };
    // Neither header may contribute a value. The receiver NAKs it and goes on with the blocks, so
    // the 28 zeros that pad 100 bytes to 128 stay in the result.
    for (const Case& c :
         {Case{damaged, crcText}, Case{header.substr(0, 50), "Failed to read full header : bytes read = 50\r\n"}}) {
        SCOPED_TRACE(c.text);
        ReceiverRun run;
        run.Header(c.header).Then(NAK, Block(1, data, 128)).Then(ACK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(run.Retries()[0], c.text);
        // No length is known: every received byte stays for the caller to trim.
        EXPECT_EQ(Bytes(run.data), data + std::string(28, '\0'));
    }
}

TEST(HModemReceiver, NoHeaderAtAllKeepsEveryByte)
{
    ReceiverRun run;
    std::string data = Sample(200);
    // The block comes straight after START, with no lead byte or header before it. No length is
    // announced, so the padding of 1024 - 200 = 824 zeros is kept.
    run.Then(START, Block(1, data, 1024)).Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data + std::string(824, '\0'));
}

TEST(HModemReceiver, HeaderItemsAreReadWithinTheBlockOnly)
{
    ReceiverRun run;
    std::string data = Sample(100);
    // An unknown item with an 8-byte value, a length of 3 bytes, a known tag
    // with a 6-byte value of which only four count, and one that runs past 128.
    std::string items =
        Item(555, 0x11111111, 8) + Item(101, 100, 3) + Item(100, 128, 6) + Item(300, 1) + std::string(83, '\0');
    // The tag and the length end at offset 124, so a 40-byte value would reach 164. The item must
    // be ignored, not read past the block.
    items += Le(200, 2) + Le(40, 2) + Le(0, 4);  // from offset 120: its value would cross 128
    // Guards the hand-counted layout: 12 + 7 + 10 + 8 bytes of items, 83 zeros and the final 8
    // make 128.
    ASSERT_EQ(items.size(), 128u);
    // The EOT is repeated here because Item(300, 1) was found, although the items before it have
    // unusual lengths. A reader that stepped a fixed 8 bytes would have missed it.
    run.Header(HeaderBlock(items)).Then(ACK, Block(1, data, 128)).Then(ACK, EOT).Then(NAK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
    EXPECT_EQ(run.modem.AnnouncedLength, 128u);
}

TEST(HModemReceiver, RestoresZlibMethodsAndRefusesWhatDoesNotRestore)
{
    std::string data(20000, 'x');
    for (int i = 0; i < 20000; i += 7)
        data[i] = static_cast<char>(i);
    for (auto [method, strategy] : {std::pair{6, Z_DEFAULT_STRATEGY}, std::pair{7, Z_HUFFMAN_ONLY}}) {
        SCOPED_TRACE(method);
        std::string packed = Deflated(data, strategy);
        // The size on the wire is that of the packed stream, padded. The zeros after the end of
        // the zlib stream must not disturb the restoring.
        unsigned padded = HMODEM::PaddedTotal(static_cast<unsigned>(packed.size()), false);
        ReceiverRun run;
        run.Header(StandardHeader(padded, 20000, method, 0));
        run.EachAfterAck(Blocks(packed)).Then(ACK, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(Bytes(run.data), data);
    }
    ReceiverRun run;
    // The block itself arrives intact, so the transfer runs to its EOT and the failure shows only
    // when the data are restored.
    run.Header(StandardHeader(128, 5000, 6, 0)).Then(ACK, Block(1, "not a zlib stream", 128)).Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultRestoreFailed);
}

TEST(HModemReceiver, AnnouncedSizesAreHeldToTheMaximum)
{
    std::string data = Sample(3000);
    auto sender = [&](ReceiverRun& run) {
        run.Header(StandardHeader(3072, 3000, 0, 0));
        std::string blocks = Blocks(data);
        // 3000 bytes pad to 3072, which is three large blocks, so a fixed step of 1029 cuts them
        // correctly.
        for (size_t at = 0; at < blocks.size(); at += 1029)
            run.Then(ACK, blocks.substr(at, 1029));
        run.Then(ACK, EOT);
    };
    {
        // A growing string makes room.
        ReceiverRun run;
        HSTRING growing(200, true);
        sender(run);
        EXPECT_EQ(run.modem.Receive(&growing, 8388608), hm::ResultSuccess);
        EXPECT_EQ(Bytes(growing), data);
    }
    {
        // A fixed one does not.
        ReceiverRun run;
        HSTRING fixed(1000, false);
        sender(run);
        EXPECT_EQ(run.modem.Receive(&fixed, 8388608), hm::ResultTooLarge);
        EXPECT_EQ(run.Retries()[0], "3072 bytes of decompressed data too large for 1000 byte buffer\r\n");
        // The refusal is the answer to the header itself: the lead byte is ACKed, the header gets
        // ESC, and no block is asked for.
        EXPECT_EQ(run.Answers(), START + ACK + ESC);
    }
    {
        // Nor does a growing one beyond the caller's maximum.
        ReceiverRun run;
        HSTRING growing(200, true);
        sender(run);
        EXPECT_EQ(run.modem.Receive(&growing, 2048), hm::ResultTooLarge);
        EXPECT_EQ(run.Retries()[0], "3072 bytes of decompressed data too large for 2048 byte buffer\r\n");
        EXPECT_EQ(run.Answers().back(), ESC[0]);
    }
    {
        // Blocks beyond what the header allowed end the transfer with ESC.
        ReceiverRun run;
        // The header promises 128 bytes, but five blocks of 1024 follow. One of them fits under
        // the maximum of 1500; two, at 2048, do not.
        run.Header(StandardHeader(128, 100, 0, 0));
        std::string blocks = Blocks(Sample(5000));
        for (size_t at = 0; at < blocks.size(); at += 1029)
            run.Then(ACK, blocks.substr(at, 1029));
        EXPECT_EQ(run.Receive(1500), hm::ResultTooLarge);
        EXPECT_EQ(Bytes(run.data), Sample(5000).substr(0, 100));  // what the header announced
        EXPECT_EQ(run.Answers().back(), ESC[0]);
    }
}

// An ESC is not believed at once. The receiver NAKs it and listens on: other bytes soon after mean
// noise, while a second ESC or silence means the sender has given up, as the next test shows.
TEST(HModemReceiver, StrayEscBeforeABlockIsNoise)
{
    ReceiverRun run;
    std::string data = Sample(1024);
    // The block follows the ESC within 400 ms and is lost in the drain; the
    // sender resynchronises and writes it again.
    run.Header(StandardHeader(1024, 1024, 0, 0))
        .Then(ACK, ESC)
        .Then(NAK, Block(1, data, 1024), 100)
        .Then(NAK, RECOVERY)
        .Then(NAK, RECOVERY)
        .Then(ACK, Block(1, data, 1024))
        .Then(ACK, EOT);
    EXPECT_EQ(run.Receive(), hm::ResultSuccess);
    EXPECT_EQ(Bytes(run.data), data);
}

TEST(HModemReceiver, EscEndsTheTransfer)
{
    {
        ReceiverRun run;
        run.Header(StandardHeader(1024, 1024, 0, 0)).Then(ACK, ESC).Then(NAK, ESC);
        EXPECT_EQ(run.Receive(), hm::ResultEscaped);
    }
    {
        ReceiverRun run;
        // Nothing is scripted for the NAK, so silence confirms the ESC.
        run.Header(StandardHeader(1024, 1024, 0, 0)).Then(ACK, ESC);
        EXPECT_EQ(run.Receive(), hm::ResultEscaped);
    }
    {
        ReceiverRun run;
        // In answer to START an ESC also ends the transfer, before any header or block.
        run.Then(START, ESC);
        EXPECT_EQ(run.Receive(), hm::ResultEscaped);
    }
}

TEST(HModemReceiver, StartEndsOnEotOrAfterThreeUnansweredRequests)
{
    {
        ReceiverRun run;
        // A sender with nothing to send may answer START with EOT, which is ACKed once and gives
        // an empty success.
        run.Then(START, EOT);
        EXPECT_EQ(run.Receive(), hm::ResultSuccess);
        EXPECT_EQ(run.Answers(), START + ACK);
        EXPECT_EQ(run.data.Length, 0u);
    }
    {
        ReceiverRun run;
        // Nothing is scripted, so each START goes unanswered. After the third the receiver writes
        // ESC and gives up.
        EXPECT_EQ(run.Receive(), hm::ResultBadBlockStart);
        EXPECT_EQ(run.Answers(), START + START + START + ESC);
    }
}

TEST(HModemReceiver, UserStopWritesEscAndKeepsTheAcceptedBlocks)
{
    ReceiverRun run;
    std::string data = Sample(4096);
    run.Header(StandardHeader(4096, 4096, 0, 0));
    std::string blocks = Blocks(data);
    for (size_t at = 0; at < blocks.size(); at += 1029)
        run.Then(ACK, blocks.substr(at, 1029));
    // Stop at the first progress report of the second block.
    run.link.Peer = [](TestLink& link, const std::string&) {
        // A poll with 1024 bytes done shows that block 1 is in. One more poll is let through, so
        // the stop falls in block 2. The check for a negative value sets the stop once; without it
        // every later call would push it further away.
        for (const auto& p : link.Polls)
            if (p.done == 1024 && link.StopAfterPolls < 0)
                link.StopAfterPolls = static_cast<long>(link.Polls.size()) + 1;
    };
    EXPECT_EQ(run.Receive(), hm::ResultStopped);
    // The partly read second block does not count: only whole accepted blocks remain.
    EXPECT_EQ(run.data.Length, 1024u);
    EXPECT_EQ(Bytes(run.data), data.substr(0, 1024));
    EXPECT_EQ(run.Answers().back(), ESC[0]);

    // A stop while waiting for the first block is said with ESC too.
    ReceiverRun waiting;
    waiting.Header(StandardHeader(1024, 1024, 0, 0));
    waiting.link.StopAfterPolls = 1;  // the header's one poll, then stop
    EXPECT_EQ(waiting.Receive(), hm::ResultStopped);
    EXPECT_EQ(waiting.Answers(), START + ACK + ACK + ESC);
}

}  // namespace

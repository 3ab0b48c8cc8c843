// The block transfer's sending side against a scripted receiver on the
// virtual-clock link: every wait and time-out runs instantly.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>

#include "devcomm/HCommandHandler.h"
#include "devcomm/HModem.h"
#include "devcomm/WireConstants.h"
#include "strings/Compression.h"
#include "strings/HString.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/HModemPeers.h"
#include "tests/devcomm/HModemWire.h"
#include "tests/devcomm/support/TestLink.h"

using namespace hmwire;
namespace hm = wire::hmodem;

namespace {

// Sends to a ScriptedReceiver that answers normally by itself. A test changes single answers in
// receiver before it calls Send and afterwards reads what was written there. The answer lists
// cover the first writes, and later ones get the usual answer again.
struct SenderRun {
    TestLink link;
    ScriptedReceiver receiver;
    HMODEM modem{&link, &link, nullptr};
    HSTRING leadIn = Text("LEADIN");

    // The START byte is delayed by 5 ms of virtual time. Present from the beginning, it would be
    // thrown away by the flush and Send would wait for a start in vain.
    SenderRun()
    {
        receiver.Attach(link);
        link.Feed(START, 5);  // after the flush that precedes the lead-in
    }
    // Works on its own copy of data, so a test that wants to see what Send does to the caller's
    // string has to call modem.Send itself.
    int Send(const std::string& data, int method = 0, bool waitForCompletion = false)
    {
        HSTRING bytes = Text(data);
        return modem.Send(&bytes, &leadIn, waitForCompletion, true, method);
    }
    std::vector<std::string> Retries() const { return link.EventTexts("Retry"); }
};

// Reads a little-endian value from a header whose items are all 8 bytes: 4 for tag and length,
// then 4 of value. Item 1 has its value at offsets 12 to 15. Items 0, 1 and 2 hold the padded
// size, the real length and the method.
uint32_t HeaderValue(const std::string& header, unsigned item)
{
    uint32_t v = 0;
    // The cast to unsigned char matters for bytes from 0x80 up, which would otherwise be
    // sign-extended and fill the higher bits. The size 128 is such a case.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(header[item * 8 + 4 + i])) << (8 * i);
    return v;
}

TEST(HModemSender, HundredBytesGoInOneSmallBlockAfterTheHeader)
{
    SenderRun run;
    std::string data = Sample(100);
    EXPECT_EQ(run.Send(data), hm::ResultSuccess);

    // Lead-in, lead byte, header, one block, EOT twice (the first is NAKed).
    ASSERT_EQ(run.receiver.writes.size(), 6u);
    EXPECT_EQ(run.receiver.writes[0], "LEADIN");
    EXPECT_EQ(run.receiver.writes[1], LEAD);
    EXPECT_EQ(run.receiver.header, StandardHeader(128, 100, 0, 1));
    // Four items of 8 bytes fill the first 32; the rest of the 128 must be zero.
    EXPECT_EQ(run.receiver.header.substr(32, 96), std::string(96, '\0'));
    ASSERT_EQ(run.receiver.blocks.size(), 1u);
    const WrittenBlock& block = run.receiver.blocks[0];
    EXPECT_EQ(block.size, 128u);
    EXPECT_EQ(block.number, 1u);
    // Number and complement add up to 255, so block 1 carries 254.
    EXPECT_EQ(block.complement, 254u);
    EXPECT_TRUE(block.crcGood);
    EXPECT_EQ(block.data, data + std::string(28, '\0'));
    EXPECT_EQ(run.receiver.eots, 2u);

    auto& events = run.link.Events;
    auto starting = std::find(events.begin(), events.end(), "DownloadStarting");
    auto level = std::find(events.begin(), events.end(), "Progress:128/-1");
    auto finished = std::find(events.begin(), events.end(), "DownloadFinished");
    // A missing event gives end(). As finished must differ from end() and the other two lie before
    // it, this line also proves that all three were reported.
    EXPECT_TRUE(starting < level && level < finished && finished != events.end());
    // Progress: each block when its ACK arrives, against the padded total.
    bool reported = false;
    for (const auto& p : run.link.Polls)
        reported |= p.done == 128 && p.total == 128;
    EXPECT_TRUE(reported);
}

// The header promises a padded total before any block goes out, and the receiver counts on it. The
// choice of the last block's size and PaddedTotal therefore have to follow the same rule.
TEST(HModemSender, LastPieceGoesInTheBlockThePaddedTotalPromises)
{
    struct Case {
        unsigned length;
        unsigned padded;
        std::vector<unsigned> sizes;
    };
    // A remainder of up to 128 bytes goes in a small block, a larger one in a block of 1024. 1153
    // leaves 129 after the first block and so becomes 2048, while 2175 leaves 127 and becomes
    // 2176.
    const Case cases[] = {
        {1152, 1152, {1024, 128}},
        {1153, 2048, {1024, 1024}},
        {1024, 1024, {1024}},
        {129, 1024, {1024}},
        {128, 128, {128}},
        {1, 128, {128}},
        {2048 + 127, 2048 + 128, {1024, 1024, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(HMODEM::PaddedTotal(c.length, false), c.padded);
        SenderRun run;
        std::string data = Sample(c.length);
        EXPECT_EQ(run.Send(data), hm::ResultSuccess);
        EXPECT_EQ(HeaderValue(run.receiver.header, 0), c.padded);
        EXPECT_EQ(HeaderValue(run.receiver.header, 1), c.length);
        std::vector<unsigned> sizes;
        for (const auto& b : run.receiver.blocks)
            sizes.push_back(b.size);
        EXPECT_EQ(sizes, c.sizes);
        std::string sent = run.receiver.Payload();
        EXPECT_EQ(sent.size(), c.padded);
        EXPECT_EQ(sent.substr(0, c.length), data);
        // Everything beyond the real length must be zeros, up to the promised size.
        EXPECT_EQ(sent.substr(c.length), std::string(c.padded - c.length, '\0'));
    }
    // 1025 leaves a single byte, which takes one small block: 1024 + 128 = 1152.
    EXPECT_EQ(HMODEM::PaddedTotal(1025, true), 1152u);
    EXPECT_EQ(HMODEM::PaddedTotal(0, false), 0u);
}

TEST(HModemSender, BlockNumbersWrapAfter255)
{
    SenderRun run;
    std::string data = Sample(257 * 1024);
    EXPECT_EQ(run.Send(data), hm::ResultSuccess);
    auto numbers = run.receiver.Numbers();
    ASSERT_EQ(numbers.size(), 257u);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[254], 255u);
    // Index 255 is the 256th block. Its number wraps to 0 and its complement to 255, and the block
    // after it is number 1 again.
    EXPECT_EQ(numbers[255], 0u);
    EXPECT_EQ(run.receiver.blocks[255].complement, 255u);
    EXPECT_EQ(numbers[256], 1u);
    EXPECT_EQ(run.receiver.Payload(), data);
}

TEST(HModemSender, PipelinesOneBlockAheadAndRecoversFromANak)
{
    SenderRun run;
    // The receiver refuses block 1 and, having drained block 2, says nothing more.
    run.receiver.blockAnswers = {NAK, std::nullopt};
    // Answers that come 20 ms late give the sender time to write block 2 while block 1 is still
    // unanswered.
    run.receiver.answerDelayMs = 20;
    std::string data = Sample(3 * 1024);
    EXPECT_EQ(run.Send(data), hm::ResultSuccess);

    // Block 2 went out before the answer to block 1 was read.
    EXPECT_EQ(run.receiver.Numbers(), (std::vector<unsigned>{1, 2, 1, 2, 3}));
    // Index 1 is the second block written; one earlier block was still waiting for its answer at
    // that moment.
    EXPECT_EQ(run.receiver.unreadAtBlock[1], 1u);
    // Recovery byte twice (NAK, then ACK) between the refusal and the repeat.
    EXPECT_EQ(run.receiver.recoveries, 2u);
    // Checks the order around the repeat: both recovery bytes come directly after one another, and
    // block 1 directly after them.
    auto first = std::find(run.receiver.writes.begin(), run.receiver.writes.end(), RECOVERY);
    ASSERT_NE(first, run.receiver.writes.end());
    EXPECT_EQ(*(first + 1), RECOVERY);
    WrittenBlock again;
    ASSERT_TRUE(ParseBlock(*(first + 2), &again));
    EXPECT_EQ(again.number, 1u);
    // The repeat waits for its answer before the next block goes.
    EXPECT_EQ(run.receiver.unreadAtBlock[3], 0u);
    // Block 2 is also written twice, but only because it had run ahead of the refused block. Only
    // the refusal counts as a retry.
    EXPECT_EQ(run.Retries(), (std::vector<std::string>{"Receiver NAKed; retry #1\r\n"}));
}

TEST(HModemSender, LostAckTimesOutResynchronisesAndRepeatsTheFirstUnansweredBlock)
{
    SenderRun run;
    // The ACK of block 1 is lost; the sender counts the ACK of 2 as the answer
    // to 1 and that of 3 as the answer to 2, then waits for a third in vain.
    run.receiver.blockAnswers = {std::nullopt, ACK, ACK, ACK};
    std::string data = Sample(3 * 1024);
    EXPECT_EQ(run.Send(data), hm::ResultSuccess);
    // With two ACKs counted, the sender holds only block 3 to be unanswered and repeats just that
    // one. The receiver already has it and takes it back, as the receiver's tests show.
    EXPECT_EQ(run.receiver.Numbers(), (std::vector<unsigned>{1, 2, 3, 3}));
    // The repeat must carry the same bytes under the same number, or the receiver would keep
    // something else in place of the block it took back.
    EXPECT_EQ(run.receiver.blocks[3].data, run.receiver.blocks[2].data);
    // The wait for the third answer runs its full six seconds, on the virtual clock only.
    EXPECT_GE(run.link.NowMs(), 6000u);
    EXPECT_EQ(run.receiver.recoveries, 2u);
    EXPECT_EQ(run.Retries(), (std::vector<std::string>{"Receiver is unresponsive; retry #1\r\n"}));
}

TEST(HModemSender, ReceiverWithoutHeaderGetsPlainUncompressedBlocks)
{
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "lead byte unanswered" : "lead byte NAKed");
        SenderRun run;
        // A NAK and silence in answer to the lead byte have the same effect: the header is left
        // out.
        run.receiver.leadAnswer = silent ? std::nullopt : std::optional<std::string>(NAK);
        run.receiver.answerDelayMs = 20;
        std::string data(3000, 'a');  // compresses well
        // Method 6 is asked for and would pay off, but without a header the receiver could not
        // learn of it. The data have to go uncompressed.
        EXPECT_EQ(run.Send(data, 6), hm::ResultSuccess);
        EXPECT_TRUE(run.receiver.header.empty());
        EXPECT_EQ(run.receiver.Payload().substr(0, 3000), data);
        // No block is written while the answer to the one before is unread.
        for (size_t unread : run.receiver.unreadAtBlock)
            EXPECT_EQ(unread, 0u);
    }
}

TEST(HModemSender, PlainModeWaitsForTheReceiverInsteadOfSendingRecoveryBytes)
{
    SenderRun run;
    run.receiver.leadAnswer = NAK;
    // Block 1 is NAKed, and the receiver NAKs again while it waits for the repeat.
    run.receiver.blockAnswers = {NAK + NAK};
    EXPECT_EQ(run.Send(Sample(2 * 1024)), hm::ResultSuccess);
    // A receiver that refused the lead byte gets no recovery bytes at all; the sender only waits
    // and repeats.
    EXPECT_EQ(run.receiver.recoveries, 0u);
    EXPECT_EQ(run.receiver.Numbers(), (std::vector<unsigned>{1, 1, 2}));
    EXPECT_EQ(run.Retries(), (std::vector<std::string>{"Receiver NAKed; retry #1\r\n"}));
}

TEST(HModemSender, RefusedHeaderBlockGives23UnlessADataBlockIsAccepted)
{
    {
        SenderRun run;
        // A refused header does not end the sending. Whether it succeeds depends on the data
        // blocks that follow.
        run.receiver.headerAnswer = NAK;
        std::string data(2000, 'z');
        EXPECT_EQ(run.Send(data, 6), hm::ResultSuccess);
        // The header offered compressed data; the blocks carry them uncompressed.
        EXPECT_EQ(HeaderValue(run.receiver.header, 2), 6u);
        EXPECT_EQ(run.receiver.Payload().substr(0, 2000), data);
        // 2000 bytes make two blocks of 1024, where the compressed form would have needed fewer.
        EXPECT_EQ(run.receiver.blocks.size(), 2u);
    }
    {
        SenderRun run;
        run.receiver.headerAnswer = NAK;
        // Without data there is no block whose ACK could make up for the refused header, so the
        // refusal itself becomes the result.
        EXPECT_EQ(run.Send(""), hm::ResultHeaderRefused);
        EXPECT_TRUE(run.receiver.blocks.empty());
        EXPECT_EQ(run.receiver.eots, 0u);
    }
}

TEST(HModemSender, CompressesOnlyWhenTheDataGetShorter)
{
    std::string compressible(5000, 'q');
    for (int method : {6, 7}) {
        SCOPED_TRACE(method);
        SenderRun run;
        HSTRING caller = Text(compressible);
        // Called directly and not through run.Send, so that caller is the very string the modem
        // worked with and can be compared afterwards.
        EXPECT_EQ(run.modem.Send(&caller, &run.leadIn, false, true, method), hm::ResultSuccess);
        EXPECT_EQ(Bytes(caller), compressible);  // the caller's data stay as they were
        EXPECT_EQ(HeaderValue(run.receiver.header, 1), 5000u);
        EXPECT_EQ(HeaderValue(run.receiver.header, 2), unsigned(method));
        // The padded size counts the compressed bytes and item 1 the original 5000, so the
        // receiver knows both what will arrive and what it must restore.
        uint32_t padded = HeaderValue(run.receiver.header, 0);
        EXPECT_LT(padded, 5000u);
        HSTRING restored = Text(run.receiver.Payload());
        // The payload still has its padding, so restoring also shows that zeros behind the
        // compressed data do no harm.
        ASSERT_TRUE(DecompressString(&restored, method, false, 5000));
        EXPECT_EQ(Bytes(restored), compressible);
    }
    SenderRun run;
    std::string noise = Sample(64);  // compressed, it only grows
    EXPECT_EQ(run.Send(noise, 6), hm::ResultSuccess);
    // The header must say method 0 when the shorter, uncompressed form was chosen, whatever the
    // caller asked for.
    EXPECT_EQ(HeaderValue(run.receiver.header, 2), 0u);
    EXPECT_EQ(run.receiver.Payload().substr(0, 64), noise);
}

TEST(HModemSender, RefusesWithoutWritingAnything)
{
    SenderRun run;
    EXPECT_EQ(run.Send("abc", 9), hm::ResultBadMethod);
    EXPECT_EQ(run.modem.Send(nullptr, 3, &run.leadIn, false, true, 0), hm::ResultNoData);
    EXPECT_EQ(run.modem.Send(static_cast<HSTRING*>(nullptr), &run.leadIn, false, true, 0), hm::ResultNoData);
    // Not even the lead-in is written: a bad method or missing data is found before the link is
    // touched.
    EXPECT_TRUE(run.link.Written().empty());
}

TEST(HModemSender, EmptyPayloadEndsAfterTheHeaderWithoutEot)
{
    SenderRun run;
    EXPECT_EQ(run.Send(""), hm::ResultSuccess);
    // Lead-in, lead byte and header are all. The receiver's tests accept such a header as an empty
    // success without an EOT.
    EXPECT_EQ(run.receiver.writes.size(), 3u);
    EXPECT_EQ(run.receiver.header, StandardHeader(0, 0, 0, 1));
    EXPECT_EQ(run.receiver.eots, 0u);
}

TEST(HModemSender, NoStartByteWithinTenSeconds)
{
    TestLink link;
    HMODEM modem(&link, &link, nullptr);
    HSTRING leadIn = Text("LEADIN");
    HSTRING data = Text("x");
    EXPECT_EQ(modem.Send(&data, &leadIn, false, true, 0), hm::ResultNoStart);
    // Nothing is attached to answer, and after the ten seconds the sender ends without writing
    // anything further.
    EXPECT_EQ(link.Written(), "LEADIN");
    EXPECT_GE(link.NowMs(), 10000u);
}

// A scan the device sent before it started receiving holds a 'C': that is
// not the start. The start after the scan's line end, or after a pause in a
// scan without one, is.
TEST(HModemSender, TheCOfAScanBeforeTheStartIsNotTheStart)
{
    {
        TestLink link;
        HMODEM modem(&link, &link, nullptr);
        HSTRING leadIn = Text("LEADIN");
        HSTRING data = Text("x");
        // The C in SCAN has more text right behind it, and no START follows the scan, so the wait
        // must end without one.
        link.Feed("SCAN-1-0123", 5);
        EXPECT_EQ(modem.Send(&data, &leadIn, false, true, 0), hm::ResultNoStart);
        EXPECT_EQ(link.Written(), "LEADIN");
    }
    for (const bool lineEnd : {true, false}) {
        SCOPED_TRACE(lineEnd ? "with its line end" : "without a line end");
        const std::string scan = lineEnd ? "SCAN-1-0123\r\n" : "SCAN-1-0123";
        TestLink link;
        ScriptedReceiver receiver;
        receiver.Attach(link);
        HMODEM modem(&link, &link, nullptr);
        HSTRING leadIn = Text("LEADIN");
        HSTRING data = Text("abc");
        link.Feed(scan, 5);
        // The START comes long after the scan. Without a line end that pause is the only thing
        // that sets it apart from the scan's own letters.
        link.Feed(START, 2000);
        EXPECT_EQ(modem.Send(&data, &leadIn, false, true, 0), hm::ResultSuccess);
        ASSERT_EQ(receiver.blocks.size(), 1u);
        // The block is padded to 128 bytes, so only the first three are compared.
        EXPECT_EQ(receiver.blocks[0].data.substr(0, 3), "abc");
    }
}

TEST(HModemSender, UserStopDuringTheLeadByteWaitTakesEffectAfterTheFirstBlock)
{
    SenderRun run;
    // Without an answer to the lead byte the sender goes over to plain blocks, so the first of
    // them still goes out before the stop ends the transfer.
    run.receiver.leadAnswer = std::nullopt;
    run.link.StopAfterPolls = 0;  // the first poll is in the lead byte's wait
    EXPECT_EQ(run.Send(Sample(3000)), hm::ResultStopped);
    // 3000 bytes would need three blocks; the stop holds back the other two.
    EXPECT_EQ(run.receiver.blocks.size(), 1u);
    // Each stop sequence ends in ESC twice.
    EXPECT_EQ(run.receiver.escapes, 4u);
    EXPECT_EQ(run.receiver.writes.back(), ESC);
}

TEST(HModemSender, ReceiverEscEndsTheTransfer)
{
    {
        TestLink link;
        HMODEM modem(&link, &link, nullptr);
        // ESC comes where START is expected. No lead-in is given here, which Send accepts.
        link.Feed(ESC, 5);
        HSTRING data = Text("abc");
        EXPECT_EQ(modem.Send(&data, nullptr, false, true, 0), hm::ResultEscaped);
    }
    {
        SenderRun run;
        run.receiver.leadAnswer = ESC;
        EXPECT_EQ(run.Send("abc"), hm::ResultEscaped);
        EXPECT_TRUE(run.receiver.header.empty());
    }
    {
        SenderRun run;
        // Block 1 is accepted and block 2 answered with ESC. Unlike a NAK this leads to no
        // resynchronisation and no repeat, and no EOT follows.
        run.receiver.blockAnswers = {ACK, ESC};
        EXPECT_EQ(run.Send(Sample(4096)), hm::ResultEscaped);
        EXPECT_EQ(run.receiver.eots, 0u);
        EXPECT_EQ(run.receiver.recoveries, 0u);
    }
}

TEST(HModemSender, GivesUpAtTheRetryLimit)
{
    {
        SenderRun run;
        // Block 1 is refused, block 2 ran ahead and gets no answer, and the next two NAKs refuse
        // the repeats of block 1. That makes three refusals, which is the limit.
        run.receiver.blockAnswers = {NAK, std::nullopt, NAK, NAK, NAK};
        // Each resynchronisation uses up one NAK and one ACK, so every repeat needs a pair of its
        // own.
        run.receiver.recoveryAnswers = {NAK, ACK, NAK, ACK, NAK, ACK};
        EXPECT_EQ(run.Send(Sample(2048)), hm::ResultNaked);
        EXPECT_EQ(run.Retries().back(), "Receiver NAKed; retry #3\r\n");
        EXPECT_EQ(run.receiver.escapes, 2u);
        EXPECT_EQ(run.receiver.eots, 0u);
    }
    {
        SenderRun run;
        run.receiver.blockAnswers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        run.receiver.recoveryAnswers = {NAK, ACK, NAK, ACK, NAK, ACK};
        // The result names the kind of failure that used up the retries: silence gives a time-out,
        // refusals give ResultNaked.
        EXPECT_EQ(run.Send(Sample(2048)), hm::ResultTimeout);
        EXPECT_EQ(run.Retries().back(), "Receiver is unresponsive; retry #3\r\n");
        EXPECT_EQ(run.receiver.escapes, 2u);
    }
}

TEST(HModemSender, ResynchronisationThatFindsNoReceiverGivesUp)
{
    SenderRun run;
    run.receiver.blockAnswers = {NAK, std::nullopt};
    // The first recovery byte stays unanswered, so no repeat is tried. The result is still the
    // refusal that started the resynchronisation.
    run.receiver.recoveryAnswers = {""};  // nothing answers the recovery byte
    EXPECT_EQ(run.Send(Sample(2048)), hm::ResultNaked);
    EXPECT_EQ(run.receiver.recoveries, 1u);
    EXPECT_EQ(run.receiver.escapes, 2u);
}

TEST(HModemSender, CompletionIsConfirmedOnlyWhenAsked)
{
    {
        SenderRun run;
        run.receiver.completion = ACK;
        EXPECT_EQ(run.Send("abc", 0, true), hm::ResultSuccess);
    }
    {
        SenderRun run;
        // The blocks and the EOT were accepted, yet the missing confirmation decides the result
        // once a full virtual minute has passed.
        EXPECT_EQ(run.Send("abc", 0, true), hm::ResultNotConfirmed);
        EXPECT_GE(run.link.NowMs(), 60000u);
    }
    {
        SenderRun run;
        // One NAK of the EOT is part of the normal ending. A second one is not, and the sender
        // stops there without a third EOT.
        run.receiver.eotAnswers = {NAK, NAK};
        EXPECT_EQ(run.Send("abc"), hm::ResultTimeout);
        EXPECT_EQ(run.receiver.eots, 2u);
    }
}

TEST(HModemSender, AnswerWaitRestartsWhileOutputIsQueued)
{
    TestLink link;
    HMODEM modem(&link, &link, nullptr);
    // While output is still queued, the receiver cannot have seen everything yet, so its six
    // seconds have not begun. That is why an ACK after nine still counts.
    link.QueuedOutput = 1;
    link.Feed(ACK, 9000);
    EXPECT_EQ(modem.WaitForResponse(6, 0), hm::ResponseAck);
    link.QueuedOutput = 0;
    // With an empty queue the wait ends after six seconds and this ACK comes one second too late.
    // The two waits below finish within about 200 ms, before it arrives.
    link.Feed(ACK, 7000);
    EXPECT_EQ(modem.WaitForResponse(6, 0), hm::ResponseTimeout);
    link.Feed(NAK, 100);
    EXPECT_EQ(modem.WaitForResponse(6, 0), hm::ResponseNak);
    // Bytes that are no answer are skipped, so the ESC behind them is still found.
    link.Feed("xy" + ESC, 100);
    EXPECT_EQ(modem.WaitForResponse(6, 0), hm::ResultEscaped);
}

TEST(HModemSender, WakesTheDeviceWhenGivenAHandler)
{
    // Stands in for the handler and only counts the calls. It is declared before run, so it
    // outlives the modem that keeps a pointer to it.
    struct Waker : HCOMMAND_HANDLER {
        int calls = 0;
        bool WakeupDevice() override
        {
            ++calls;
            return true;
        }
    } waker;
    SenderRun run;
    run.modem.Handler = &waker;
    EXPECT_EQ(run.Send("abc"), hm::ResultSuccess);
    // One wake-up serves the whole transfer; it is not repeated for each block.
    EXPECT_EQ(waker.calls, 1);
}

}  // namespace

// The status interface's defaults and lock counter, and the scripted test link
// that later exchanges are tested against.
#include <gtest/gtest.h>

#include "devcomm/HTransferStatus.h"
#include "strings/HString.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/support/TestLink.h"
#include "wstrings/HWString.h"

namespace {

// Records which slot the convenience forms end in.
struct SlotRecorder : HTRANSFER_STATUS {
    using HTRANSFER_STATUS::MayContinue;
    using HTRANSFER_STATUS::PrepareDownloadStatus;
    using HTRANSFER_STATUS::SetProgressLevel;
    // The using lines above keep the base's shorter overloads visible; the overrides below would
    // otherwise hide them. Each override appends one line here, so the order of calls can be
    // checked as well as their arguments.
    std::vector<std::string> calls;
    void PrepareDownloadStatus(HWSTRING* title) override
    {
        // 99 marks a null title, which keeps it apart from an empty one with length 0.
        calls.push_back("title of " + std::to_string(title ? title->Length : 99));
    }
    bool MayContinue(unsigned done, unsigned total, bool pollOnly) override
    {
        calls.push_back("may " + std::to_string(done) + "/" + std::to_string(total) + (pollOnly ? " poll" : ""));
        // The opposite of the base's answer, so a false result shows that the call really came
        // through this override.
        return false;
    }
    void SetProgressLevel(int level, int maximum) override
    {
        calls.push_back("level " + std::to_string(level) + " of " + std::to_string(maximum));
    }
    void ReceivedDataLockSemaphoreWasChanged() override
    {
        // Reads the counter during the announcement, which shows that the change is made before it
        // is announced.
        calls.push_back("lock " + std::to_string(GetProcessReceivedDataLockSemaphore()));
    }
};

TEST(TransferStatus, ConvenienceFormsReachTheirFullSlots)
{
    SlotRecorder status;
    status.PrepareDownloadStatus();
    EXPECT_FALSE(status.MayContinue(3, 9));
    status.SetProgressLevel(40);
    // The short forms fill in the rest: an empty title rather than a null one, pollOnly false, and
    // -1 as the maximum.
    EXPECT_EQ(status.calls, (std::vector<std::string>{"title of 0", "may 3/9", "level 40 of -1"}));

    // Without an override the status lets the work go on.
    HTRANSFER_STATUS bare;
    EXPECT_TRUE(bare.MayContinue(0, 0, true));
    EXPECT_EQ(bare.ActivityCode, 0);
}

TEST(TransferStatus, LockCounterNeverGoesBelowZeroAndAlwaysAnnounces)
{
    SlotRecorder status;
    // The counter is already 0 and stays there, yet the call is announced; this is the first "lock
    // 0" in the list below. The two nested locks then give 1 and 2, and their destructors 1 and 0.
    status.DecrementProcessReceivedDataLockSemaphore();
    {
        HRECEIVED_DATA_LOCK outer(&status);
        HRECEIVED_DATA_LOCK inner(&status);
        EXPECT_EQ(status.GetProcessReceivedDataLockSemaphore(), 2);
        EXPECT_EQ(status.GetActivityCounter(), 2);
    }
    EXPECT_EQ(status.calls, (std::vector<std::string>{"lock 0", "lock 1", "lock 2", "lock 1", "lock 0"}));
    // A lock on no status is accepted, so callers need not check for one.
    HRECEIVED_DATA_LOCK none(nullptr);
}

TEST(TransferStatus, CopiesTakeTheActivityAndTheCounter)
{
    HTRANSFER_STATUS a;
    a.ActivityCode = activity::Calibration;
    // The copy is made while the count is 1 and must start with that count, not with 0.
    a.IncrementProcessReceivedDataLockSemaphore();
    HTRANSFER_STATUS b(a);
    EXPECT_EQ(b.ActivityCode, 39);
    EXPECT_EQ(b.GetProcessReceivedDataLockSemaphore(), 1);
}

TEST(TestLinkClock, ReadThatFindsNothingTakesItsWholeTimeOut)
{
    TestLink link;
    link.ZeroElapsedTime();
    HSTRING buffer(4, true);
    // A time-out is not a failure: the read returns true and only the Length of 0 tells that
    // nothing came. The link keeps its own clock, which moves on by the full 2000 ms, while
    // ElapsedTime counts in seconds and gives 2.
    EXPECT_TRUE(link.Read(&buffer, 4, 2000));
    EXPECT_EQ(buffer.Length, 0u);
    EXPECT_EQ(link.NowMs(), 2000u);
    EXPECT_EQ(link.ElapsedTime(), 2u);
    EXPECT_EQ(link.EmptyReads, 1u);
}

TEST(TestLinkClock, ReadEndsWhenTheCountHasArrived)
{
    TestLink link;
    link.Feed("ab");
    link.Feed("cd", 150);
    // Due after both reads below have ended, at 150 and 350 ms, so it must not show up in either.
    link.Feed("late", 5000);
    HSTRING buffer(1, false);
    // The fourth byte is there at 150 ms, and the read ends then instead of using up its 1000 ms.
    EXPECT_TRUE(link.Read(&buffer, 4, 1000));
    EXPECT_EQ(Bytes(buffer), "abcd");
    EXPECT_EQ(link.NowMs(), 150u);

    // Only three of four come within the time-out: the read waits it out.
    link.Feed("xyz", 10);
    EXPECT_TRUE(link.Read(&buffer, 4, 200));
    EXPECT_EQ(Bytes(buffer), "xyz");
    // The second read starts at 150 and adds its whole 200 ms.
    EXPECT_EQ(link.NowMs(), 350u);
}

TEST(TestLinkPeer, RulesAnswerWhatIsWrittenInOrder)
{
    TestLink link;
    link.ReplyTo("\x16M\rREV_QZ?.", "REV_QZ1.02\x06.", 30);
    link.ReplyTo("TRGMOD", "TRGMOD0\x06.");
    // The first trigger is split over two writes. Nothing may be answered after the first three
    // bytes, and the second write completes the match, so rules look at the collected output and
    // not at single writes.
    link.Write("\x16M\r", 3);
    EXPECT_EQ(link.PendingInput(), 0u);
    link.Write("REV_QZ?.", 8);
    // The reply is 12 bytes, and they count as pending although they are not due for another 30
    // ms.
    EXPECT_EQ(link.PendingInput(), 12u);
    HSTRING reply(4, true);
    // Ten milliseconds are too short for the 30 ms delay; the following read has time enough.
    link.Read(&reply, 100, 10);
    EXPECT_EQ(Bytes(reply), "");  // not there yet
    link.Read(&reply, 100, 500);
    EXPECT_EQ(Bytes(reply), "REV_QZ1.02\x06.");
    // The TRGMOD rule was never triggered and is still waiting. An exchange test can use this to
    // find expected commands that were not sent.
    EXPECT_TRUE(link.RulesLeft());
    EXPECT_EQ(link.Written(), "\x16M\rREV_QZ?.");
    EXPECT_EQ(link.Writes().size(), 2u);
}

TEST(TestLinkPeer, FlushDropsOnlyWhatHasArrived)
{
    TestLink link;
    link.Feed("old");
    link.Feed("new", 100);
    EXPECT_TRUE(link.FlushReadBuffer());
    // Only the three bytes of "new" remain; they had not arrived when the buffer was flushed.
    EXPECT_EQ(link.PendingInput(), 3u);
    EXPECT_FALSE(link.FlushReadBuffer(5));  // slot 3 keeps the library default
}

TEST(TestLinkPeer, NoPortRefusesEverything)
{
    TestLink link;
    link.PortAssigned = false;
    HSTRING buffer(4, true);
    // False here is what separates a missing port from an empty read, which returns true.
    EXPECT_FALSE(link.Read(&buffer, 1, 10));
    EXPECT_FALSE(link.Write(0x41));
    EXPECT_FALSE(link.IsPortAssigned());
}

TEST(TestLinkStatus, StopsWhenToldAndOnRunaway)
{
    TestLink link;
    // Two polls are allowed and the third is refused. The refused one is recorded too, which makes
    // three.
    link.StopAfterPolls = 2;
    EXPECT_TRUE(link.MayContinue(0, 0, true));
    EXPECT_TRUE(link.MayContinue(1, 2));
    EXPECT_FALSE(link.MayContinue(2, 2));
    ASSERT_EQ(link.Polls.size(), 3u);
    EXPECT_FALSE(link.Polls[1].pollOnly);

    TestLink loop;
    // No StopAfterPolls is set on this link, so the refusal comes from the time slept. RanAway
    // lets a test tell this stop from one it asked for.
    loop.HCommSleep(3600001);
    EXPECT_FALSE(loop.MayContinue(0, 0, true));
    EXPECT_TRUE(loop.RanAway);
}

}  // namespace

// Device identification on the virtual-clock link: the order of its questions
// for each kind of device, the flags and texts it keeps, and how it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/ProductTables.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/HandlerTestDevice.h"
#include "tests/devcomm/support/TestLink.h"

namespace {

using Frames = std::vector<std::string>;
// A std::string and not a bare literal, so that an expression such as "MATCMD1" + ACK + "."
// compiles; two literals cannot be joined with +.
const std::string ACK = "\x06";

// The handler keeps pointers to the link, so the link must stand before it: members are built in
// this order and destroyed in the reverse one. Tests that walk through a table of cases build
// their own link, handler and device instead, so that no flag or list from one case reaches the
// next.
struct Identify : ::testing::Test {
    TestLink link;
    HDEVICE_COMMAND_HANDLER handler{&link, &link};
    HandlerTestDevice device;

    void SetUp() override { device.Attach(link); }

    // Must run before IdentifyDevice(). A test takes one setting out again, or silences a
    // question, to see what that single change does.
    void Matrix()
    {
        device.Settings = {{"MATCMD", "1"},       {"REV_QZ", "40101150-003"},
                           {"P_NAME", "IT4600"},  {"IMGSHP", "1"},
                           {"AZTENA", "1"},       {"PDFENA", "1"},
                           {"TABRIN", "0"},       {"SCRIPT", "0"},
                           {"SIZROM", "4194304"}, {"SIZRAM", "16777216"},
                           {"MSZAPP", "1572864"}, {"MSZBOT", "65536"}};
    }

    // Counts the events instead of looking for one, so that a second detection shows up as 2 and a
    // failed refresh can be seen to add none.
    int Detected() const { return static_cast<int>(std::count(link.Events.begin(), link.Events.end(), "Detected")); }
};

TEST_F(Identify, ApplicationMatrixImagerInOrder)
{
    Matrix();
    ASSERT_TRUE(handler.IdentifyDevice());
    // The whole list is compared, so an extra, missing or moved question fails here. P_NAME is
    // asked twice, first with the M prefix and then with Y, and the two MNUBEP commands enclose
    // the series.
    EXPECT_EQ(device.Frames,
              (Frames{"C", "M:MNUBEP0!", "M:MATCMD?.", "M:REV_QZ?.", "M:P_NAME?.", "M:IMGSHP?.", "M:AZTENA?.",
                      "M:PDFENA?.", "N:,DEVICETYPE", "Y:TABRIN?.", "Y:SCRIPT?.", "Y:P_NAME?.", "M:CURTBL*.",
                      "M:LSTSCN.", "M:SIZROM?.", "M:SIZRAM?.", "M:MSZAPP?.", "M:MSZBOT?.", "M:MNUBEP1!"}));
    // The argument false reads the kept flag without starting another identification, so these
    // checks do not disturb the frames or the event count.
    EXPECT_TRUE(handler.SupportsMatrixCommands(false));
    EXPECT_TRUE(handler.SupportsImageShip(false));
    EXPECT_TRUE(handler.SupportsAztecSymbols(false));
    EXPECT_EQ(Bytes(handler.Revision()), "40101150-003");
    EXPECT_EQ(Bytes(handler.ProductName()), "IT4600");
    EXPECT_EQ(Detected(), 1);
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_FALSE(handler.IsIdentifying());
}

TEST_F(Identify, BootModeMatrixImagerGetsNoYQuestions)
{
    Matrix();
    // Without a setting the question is still answered, only with ENQ. The mandatory step is
    // therefore passed and just the flag stays clear.
    device.Settings.erase("IMGSHP");
    device.DeviceType = "BOOT,12";
    ASSERT_TRUE(handler.IdentifyDevice());
    for (const auto& f : device.Frames)
        EXPECT_NE(f[0], 'Y') << f;
    // Shows that the series went on past the left-out Y questions and did not simply stop at the
    // device type.
    EXPECT_NE(std::find(device.Frames.begin(), device.Frames.end(), "M:SIZROM?."), device.Frames.end());
    EXPECT_FALSE(handler.SupportsImageShip(false));  // answered ENQ
    EXPECT_TRUE(handler.SupportsMatrixCommands(false));
}

TEST_F(Identify, PlainImagerGetsNoMatrixQuestions)
{
    // MATCMD has no setting, so the matrix flag stays clear, and with it the questions for P_NAME,
    // the device type and the sizes drop out. AZTENA is asked but has no setting either, hence the
    // false flag below.
    device.Settings = {{"REV_QZ", "31205370-012"}, {"IMGSHP", "1"}, {"PDFENA", "1"}};
    auto* table = handler.ProductTable();
    const HPOINTER_LIST* names = table->ColumnNames();
    // The columns go in first, because the record added afterwards is only a row of
    // comma-separated values that need their columns.
    for (int i = 0; i < names->Count(); ++i)
        table->Reader()->AddColumn(reinterpret_cast<const char*>(names->Get(i)->Buffer));
    // The third value, 31205370, equals the revision 31205370-012 up to its dash; the second,
    // IT3800, is the name expected below.
    table->Reader()->AddRecord("3,IT3800,31205370,CImageDevice,N,N,Y,I38");
    ASSERT_TRUE(handler.IdentifyDevice());
    EXPECT_EQ(device.Frames, (Frames{"C", "M:MNUBEP0!", "M:MATCMD?.", "M:REV_QZ?.", "M:IMGSHP?.", "M:AZTENA?.",
                                     "M:PDFENA?.", "M:CURTBL*.", "M:LSTSCN.", "M:MNUBEP1!"}));
    EXPECT_FALSE(handler.SupportsMatrixCommands(false));
    EXPECT_TRUE(handler.SupportsImageShip(false));
    EXPECT_FALSE(handler.SupportsAztecSymbols(false));
    EXPECT_EQ(Bytes(handler.ProductName()), "IT3800");  // from the table, by revision
    EXPECT_EQ(Detected(), 1);
}

// A mandatory question left unanswered ends the series: no "MNUBEP1!", no
// detection, the lock down and the running flag clear.
TEST_F(Identify, AFailedMandatoryStepFailsTheIdentification)
{
    for (const char* step :
         {"C", "M:MNUBEP0!", "M:MATCMD?.", "M:IMGSHP?.", "M:AZTENA?.", "M:PDFENA?.", "N:,DEVICETYPE", "M:MNUBEP1!"}) {
        SCOPED_TRACE(step);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        HandlerTestDevice d;
        // MATCMD must be 1 here, or the device type would never be asked and its silent step would
        // test nothing. The missing REV_QZ does no harm, as that step is optional.
        d.Settings = {{"MATCMD", "1"}, {"IMGSHP", "1"}, {"AZTENA", "1"}};
        d.Silent = {step};
        d.Attach(fresh);
        EXPECT_FALSE(h.IdentifyDevice());
        EXPECT_EQ(std::count(fresh.Events.begin(), fresh.Events.end(), "Detected"), 0);
        EXPECT_EQ(fresh.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_FALSE(h.IsIdentifying());
        // When the closing command is itself the silent step it has been sent, so it must be left
        // out of the check that it is absent.
        if (std::string(step) != "M:MNUBEP1!") {
            EXPECT_EQ(std::find(d.Frames.begin(), d.Frames.end(), "M:MNUBEP1!"), d.Frames.end());
            // The silent question is also the last frame, so nothing further was asked after it.
            EXPECT_EQ(d.Frames.back(), step);
        }
    }
    // A device type the host cannot read fails it too.
    device.Settings = {{"MATCMD", "1"}};
    device.DeviceType = "APP,0";
    EXPECT_FALSE(handler.IdentifyDevice());
    EXPECT_EQ(Detected(), 0);
}

TEST_F(Identify, OptionalStepsMayFail)
{
    Matrix();
    // P_NAME is silenced in both its M and its Y form; otherwise the name could still come from
    // the other question.
    device.Silent = {"M:REV_QZ?.", "M:P_NAME?.", "Y:TABRIN?.", "Y:SCRIPT?.", "Y:P_NAME?.",
                     "M:CURTBL*.", "M:LSTSCN.",  "M:SIZROM?.", "M:MSZBOT?."};
    EXPECT_TRUE(handler.IdentifyDevice());
    EXPECT_EQ(Bytes(handler.Revision()), "");
    EXPECT_EQ(Bytes(handler.ProductName()), "");
    EXPECT_EQ(Detected(), 1);
}

TEST_F(Identify, FlagsComeFromTheAnswersShape)
{
    // The matrix flag needs the name in either case, an ACK and a closing "."; the image flag is
    // also set by an answer that closes with "!". "IMGSH" ACK "." has 7 bytes and fails, "MATCMD"
    // ACK "." has 8 and passes. The literal after "\x02" is split because the digits 1234 would
    // otherwise be read as part of the hex escape.
    struct Case {
        std::string matcmd, imgshp;
        bool matrix, ship;
    } cases[] = {
        {"MATCMD1" + ACK + ".", "IMGSHP1" + ACK + ".", true, true},
        {"\x02"
         "1234\rMATCMD1" +
             ACK + ".",
         "IMGSH" + ACK + ".", true, false},  // scan data first; 7 bytes
        {"matcmd1" + ACK + ".", "IMGSHP1\x15.", true, false},
        {"MATCMD1\x05.", "IMGSHP1" + ACK + "!", false, true},
        {"MATCMD" + ACK + ".", "IMGSHP" + ACK + ".", true, true},  // eight bytes are enough
        {"MATCMD1" + ACK + "!", "IMGSHP1" + ACK + ".", false, true},
        {"XXXXXX1" + ACK + ".", "IMGSHP1" + ACK + ".", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matcmd);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        HandlerTestDevice d;
        // Replies gives the complete answer, with status byte and ending, where Settings gives
        // only a value.
        d.Replies = {{"MATCMD?.", c.matcmd}, {"IMGSHP?.", c.imgshp}};
        d.Attach(fresh);
        // A refused or misshapen answer is still an answer: it clears a flag but does not fail the
        // identification as silence does.
        EXPECT_TRUE(h.IdentifyDevice());
        EXPECT_EQ(h.SupportsMatrixCommands(false), c.matrix);
        EXPECT_EQ(h.SupportsImageShip(false), c.ship);
    }
}

TEST_F(Identify, RevisionText)
{
    // The text starts at the first digit and leaves out the quotes: "Rev 2.14b" gives 2.14b, and
    // "none", which has no digit, gives an empty revision.
    struct Case {
        std::string value, revision;
    } cases[] = {
        {"40101150-003", "40101150-003"},
        {"\"Rev 2.14b\"", "2.14b"},
        {"\"none\"", ""},
        {"7", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        HandlerTestDevice d;
        d.Settings = {{"REV_QZ", c.value}};
        d.Attach(fresh);
        EXPECT_TRUE(h.IdentifyDevice());
        EXPECT_EQ(Bytes(h.Revision()), c.revision);
    }
    // An empty value (only the ACK) keeps no revision.
    device.Settings = {{"REV_QZ", ""}};
    EXPECT_TRUE(handler.IdentifyDevice());
    EXPECT_EQ(Bytes(handler.Revision()), "");
}

TEST_F(Identify, ScannerAddressList)
{
    // The count is the number of separators plus one, and the capacity goes in tens: three
    // addresses fit in 10, twelve need 20.
    struct Case {
        std::string list;
        int count, capacity;
    } cases[] = {
        {"A1" + RS + "A2" + RS + "A3", 3, 10},
        {"A1", 1, 10},
        {"", 0, 10},  // "LSTSCN" ACK ".": too short to hold a list
        {"1" + RS + "2" + RS + "3" + RS + "4" + RS + "5" + RS + "6" + RS + "7" + RS + "8" + RS + "9" + RS + "10" + RS +
             "11" + RS + "12",
         12, 20},
        {"A1" + RS, 2, 10},  // the piece after the last RS counts, empty or not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        HandlerTestDevice d;
        d.Replies["LSTSCN."] = "LSTSCN" + c.list + ACK + ".";
        d.Attach(fresh);
        EXPECT_TRUE(h.IdentifyDevice());
        EXPECT_EQ(h.ScannerAddressCount(), c.count);
        EXPECT_EQ(h.ScannerAddressCapacity(), c.capacity);
    }
    device.Replies["LSTSCN."] = "LSTSCNabc" + RS + "DeF" + ACK + ".";
    HSTRING chosen("def", true, false);
    handler.SetScannerAddress(&chosen, false);
    EXPECT_TRUE(handler.IdentifyDevice());
    // The chosen "def" matches the listed "DeF" without regard to case, at index 1 counted from
    // zero.
    EXPECT_TRUE(handler.IsAddressPrefixOn());  // chosen before, selected by the identification
    EXPECT_EQ(Bytes(*handler.ListedScannerAddress(1)), "DeF");

    // A failed answer empties the list.
    device.Replies["LSTSCN."] = "LSTSCNabc" + ACK;
    EXPECT_TRUE(handler.IdentifyDevice());
    EXPECT_EQ(handler.ScannerAddressCount(), 0);
    EXPECT_FALSE(handler.IsAddressPrefixOn());
}

TEST_F(Identify, AccessorsIdentifyOnlyWithRefresh)
{
    Matrix();
    EXPECT_FALSE(handler.SupportsImageShip(false));
    EXPECT_FALSE(handler.SupportsMatrixCommands(false));
    EXPECT_FALSE(handler.SupportsAztecSymbols(false));
    EXPECT_FALSE(handler.SelectScannerAddress(false));
    // Nothing was written, so the four calls above only read what was kept.
    EXPECT_EQ(link.Written(), "");
    EXPECT_TRUE(handler.SupportsAztecSymbols(true));
    EXPECT_EQ(Detected(), 1);

    // A refresh that fails leaves the flags it did not reach clear.
    device.Silent = {"M:IMGSHP?."};
    EXPECT_FALSE(handler.SupportsImageShip(true));
    EXPECT_TRUE(handler.SupportsMatrixCommands(false));
    EXPECT_FALSE(handler.SupportsAztecSymbols(false));
    EXPECT_EQ(Detected(), 1);
}

}  // namespace

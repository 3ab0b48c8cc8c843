// The cordless kinds' configuration writer against a scripted device on a pty:
// one setting per command, the radio identity last behind its unlock, the
// abort after the second unanswered command, and the auxiliary port settings
// with the search for the device and the terminal setting after them.
#include <mutex>
#include <set>

#include "devcomm/WireConstants.h"
#include "device/kinds/RFBaseDevice.h"
#include "device/ui/WidgetForms.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tests/support/StringItems.h"
#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/SimHexLoader.h"
#include "tools/devsim/SimRadio.h"

using namespace device_pty;

namespace {

using Strings = std::vector<std::string>;

const std::string kUnlock(wire::agreed::RadioUnlockCommand);

class RadioWriteOnPty : public DeviceOnPty {
protected:
    void TearDown() override
    {
        DeviceOnPty::TearDown();
        EXPECT_EQ(radio.GetProcessReceivedDataLockSemaphore(), 0);
    }
    // The cordless base, whose menu commands are logged; those in silent get
    // no answer, the others the device's own.
    void Script(std::set<std::string> silent)
    {
        Simulate(devsim::Profile::LoadNamed("cordless-base"), [this, silent](devsim::DeviceSimulator& s) {
            auto answer = s.HandlerOf(devsim::FrameKind::Menu);
            s.On(devsim::FrameKind::Menu,
                 [this, silent, answer](devsim::DeviceSimulator& simulator, const devsim::Frame& f) {
                     {
                         std::lock_guard lock(mutex);
                         commands.push_back(f.text);
                     }
                     if (!silent.count(f.text)) answer(simulator, f);
                 });
        });
        ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
        radio.SetSerComm(&port);
        // The block commands of a model with block settings: the three clears.
        radio.m_bPreSufBlocks = 1;
    }
    Strings Commands()
    {
        std::lock_guard lock(mutex);
        return commands;
    }

    std::mutex mutex;
    Strings commands;
    Exposed<CRFBaseDevice> radio;
};

struct WriteCase {
    const char* name;
    const char* configuration;
    std::set<std::string> silent;
    Strings sent;  // every menu command, in order
    BOOL result;
    bool aborted;
    Strings otherTags;
    Strings nakTags;  // unknown tags
};

const WriteCase kWriteCases[] = {
    {"identity last, each behind the unlock",
     "BEPLVL1;RADCOD5;MNUBEP0;BASEID77AA01.",
     {},
     {"BEPLVL1.", "MNUBEP0.", kUnlock, "RADCOD5.", kUnlock, "BASEID77AA01.", "PRECA2.", "SUFCA2.", "DFMCA3."},
     TRUE,
     false,
     {},
     {}},
    {"two unanswered commands stop the write",
     "XXXXXA1;XXXXXB2;RADCOD5;BEPLVL0;BASEID1.",
     {"XXXXXA1.", "XXXXXB2."},
     {"XXXXXA1.", "XXXXXB2."},
     FALSE,
     true,
     {"XXXXXA", "XXXXXB"},
     {}},
    {"the second failure need not follow the first",
     "XXXXXA1;BEPLVL1;XXXXXB2;BEPLVL0.",
     {"XXXXXA1.", "XXXXXB2."},
     {"XXXXXA1.", "BEPLVL1.", "XXXXXB2."},
     FALSE,
     true,
     {"XXXXXA", "XXXXXB"},
     {}},
    {"a single failure is only listed",
     "XXXXXA1;BEPLVL1;RADCOD5.",
     {"XXXXXA1."},
     {"XXXXXA1.", "BEPLVL1.", kUnlock, "RADCOD5.", "PRECA2.", "SUFCA2.", "DFMCA3."},
     TRUE,
     false,
     {"XXXXXA"},
     {}},
    {"an identity tag inside a value is an ordinary setting",
     "BEPLVL1;XRADCODBASEID.",
     {},
     {"BEPLVL1.", "XRADCODBASEID.", "PRECA2.", "SUFCA2.", "DFMCA3."},
     TRUE,
     false,
     {},
     {"XRADCO"}},
    {"without the final stop the last value stays whole",
     "BEPLVL1;BASEID77AA",
     {},
     {"BEPLVL1.", kUnlock, "BASEID77AA.", "PRECA2.", "SUFCA2.", "DFMCA3."},
     TRUE,
     false,
     {},
     {}},
};

}  // namespace

TEST_F(RadioWriteOnPty, CommandOrderAndAbortTable)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        Script(c.silent);
        MessageBoxRecorder caseBoxes;
        CStringArray nakTags, enqTags, otherTags;
        CDevice& asDevice = radio;  // through the table of virtual operations
        EXPECT_EQ(DeviceWriteSettings(static_cast<CRFDevice&>(asDevice), c.configuration, &nakTags, &enqTags,
                                      &otherTags, &bar),
                  c.result);
        EXPECT_EQ(Commands(), c.sent);
        EXPECT_EQ(Items(otherTags), c.otherTags);
        EXPECT_EQ(Items(nakTags), c.nakTags);
        EXPECT_TRUE(Items(enqTags).empty());
        if (c.aborted) {
            ASSERT_EQ(caseBoxes.Calls().size(), 1u);
            EXPECT_EQ(caseBoxes.Calls()[0].text, CString("Aborting write, communication problem."));
            EXPECT_EQ(caseBoxes.Calls()[0].type, MB_OK);
        } else {
            EXPECT_TRUE(caseBoxes.Calls().empty());
        }
        port.Close();
        sim.reset();
        std::lock_guard lock(mutex);
        commands.clear();
    }
}

// Against the simulated base itself: the identity takes effect because each
// write follows the unlock; the auxiliary settings go out as one command after
// the blocks, the base is searched again, and the terminal setting comes last.
TEST_F(RadioWriteOnPty, IdentityTakenAndAuxiliaryPortWrittenBeforeTheTerminal)
{
    std::unique_ptr<devsim::SimHexLoader> loader;
    std::unique_ptr<devsim::SimRadio> identity;
    Simulate(devsim::Profile::LoadNamed("cordless-base"), [&](devsim::DeviceSimulator& s) {
        loader = std::make_unique<devsim::SimHexLoader>(s);
        identity = std::make_unique<devsim::SimRadio>(s, *loader);
        auto answer = s.HandlerOf(devsim::FrameKind::Menu);
        s.On(devsim::FrameKind::Menu, [this, answer](devsim::DeviceSimulator& simulator, const devsim::Frame& f) {
            {
                std::lock_guard lock(mutex);
                commands.push_back(f.text);
            }
            answer(simulator, f);
        });
    });
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    radio.SetSerComm(&port);

    const CString configuration("AUXBDR7;BEPLVL1;RADCOD6;AUXPAR1;TERMID130;BASEID5E0C11.");
    CStringArray nakTags, enqTags, otherTags;
    EXPECT_TRUE(DeviceWriteSettings(radio, configuration, &nakTags, &enqTags, &otherTags, &bar));
    // What is left once the terminal and auxiliary settings are out: "BEPLVL1;RADCOD6;BASEID5E0C11.".
    EXPECT_EQ(bar.maximum(), 29 + 29 / 10);

    const Strings sent = Commands();
    // Identification queries of the search come between the auxiliary command
    // and the terminal setting.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(Strings(sent.begin(), sent.begin() + 6),
              (Strings{"BEPLVL1.", kUnlock, "RADCOD6.", kUnlock, "BASEID5E0C11.", "AUXBDR7;AUXPAR1."}));
    EXPECT_EQ(sent.back(), "TERMID130.");
    EXPECT_EQ(identity->Value("RADCOD"), "6");
    EXPECT_EQ(identity->Value("BASEID"), "5E0C11");
    EXPECT_EQ(identity->Refusals(), 0);
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_TRUE(Items(otherTags).empty());
    EXPECT_TRUE(port.IsOpen());
}

// Without the unlock the base refuses an identity write.
TEST_F(RadioWriteOnPty, BaseRefusesIdentityWithoutTheUnlock)
{
    std::unique_ptr<devsim::SimHexLoader> loader;
    std::unique_ptr<devsim::SimRadio> identity;
    Simulate(devsim::Profile::LoadNamed("cordless-base"), [&](devsim::DeviceSimulator& s) {
        loader = std::make_unique<devsim::SimHexLoader>(s);
        identity = std::make_unique<devsim::SimRadio>(s, *loader);
    });
    ASSERT_EQ(port.Open("COM3:9600,N,8,1"), 0);
    radio.SetSerComm(&port);
    CString reply;
    EXPECT_TRUE(radio.SendMenuCommand("RADCOD6.", reply, kAnswerWaitMs));
    EXPECT_EQ(reply, CString("RADCOD6\x05."));
    // The unlock opens the next command only.
    EXPECT_TRUE(radio.SendMenuCommand(wire::radio::kUnlockCommand, reply, kAnswerWaitMs));
    EXPECT_TRUE(radio.SendMenuCommand("BEPLVL1.", reply, kAnswerWaitMs));
    EXPECT_TRUE(radio.SendMenuCommand("BASEID1234.", reply, kAnswerWaitMs));
    EXPECT_EQ(reply, CString("BASEID1234\x05."));
    EXPECT_EQ(identity->Refusals(), 2);
    EXPECT_EQ(identity->Value("RADCOD"), "3");
    EXPECT_EQ(identity->Value("BASEID"), "4F21A7");
    EXPECT_TRUE(radio.SendMenuCommand("BASEID?.", reply, kAnswerWaitMs));
    EXPECT_EQ(reply, CString("BASEID4F21A7\x06."));
}

TEST_F(RadioWriteOnPty, TableCountAndSelection)
{
    Script({});
    EXPECT_EQ(radio.ReadTableCount(FALSE), 4);  // "curtbl0-3" and ACK
    EXPECT_EQ(radio.GetTableCount(), 4);
    EXPECT_TRUE(radio.SelectTable(5, TRUE));
    EXPECT_EQ(radio.GetCurrentTable(), 5);
    EXPECT_EQ(Commands(), Strings{"curtbl*."});
    EXPECT_TRUE(radio.SelectTable(2, FALSE));
    EXPECT_EQ(radio.GetCurrentTable(), 2);
    EXPECT_EQ(Commands(), (Strings{"curtbl*.", "CURTBL2."}));
    int deviceTable = -1;
    sim->Call([&] { deviceTable = sim->Device().settings.CurrentTable(); });
    EXPECT_EQ(deviceTable, 2);
}

TEST_F(RadioWriteOnPty, TableCountFallsBackWithoutAnAnswer)
{
    Script({"curtbl*.", "CURTBL7."});
    EXPECT_EQ(radio.ReadTableCount(FALSE), 9);
    EXPECT_EQ(radio.GetTableCount(), 9);
    // Unanswered, the selection still stands.
    EXPECT_TRUE(radio.SelectTable(7, FALSE));
    EXPECT_EQ(radio.GetCurrentTable(), 7);
}

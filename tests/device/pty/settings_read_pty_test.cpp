// Reading the settings model and building the clone command against the device
// simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/data/DeviceName.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/PreSufEntry.h"
#include "device/ui/WidgetForms.h"
#include "framework/qt/MainWindow.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/pty/DeviceOnPty.h"
#include "tests/support/StringItems.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/MenuResponder.h"

namespace {

using device_pty::kPort;

// A base with several tables: the selection goes to the device as "CURTBL<n>.".
class SeveralTablesDevice : public Exposed<CDevice> {
public:
    // Keeps the tables in call order, remember-only calls included, so a test can check the whole
    // sequence of selections.
    std::vector<int> selected;
    BOOL SelectTable(int table, BOOL rememberOnly) override
    {
        selected.push_back(table);
        CString reply;
        // Table 1 goes out as "CURTBL1.". The reply is dropped and the method returns TRUE either
        // way, so a refused selection shows only in the simulator's own current table.
        if (!rememberOnly) SendMenuCommand(("CURTBL" + std::to_string(table) + ".").c_str(), reply, 1000);
        return TRUE;
    }
};

// Each test calls Attach with a profile, runs a reading or builds a clone command on device, and
// compares the result with the simulator's store or with literal values.
class SettingsOnPty : public ::testing::Test {
protected:
    // Runs before the first fixture is constructed. mainWindow is a QWidget member, and Qt needs
    // its application object before any widget exists.
    static void SetUpTestSuite() { device_pty::StartDeviceApplication(); }
    void SetUp() override
    {
        // The flag is global, so a value left by an earlier test in the same process would carry
        // over into this one.
        g_bEscapeAbort = 0;
        AfxSetMainWnd(&mainWindow);
        port.SetPortNumber(kPort);
    }
    void TearDown() override
    {
        // mainWindow dies with the fixture, so the global pointer to it is cleared first.
        AfxSetMainWnd(nullptr);
        // Holds after failed readings too: every path must give back the lock and the wait cursor
        // it took.
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_EQ(GetWaitCursorCount(), 0);
        // sim is null when a test never attached or has already reset it. Stopping here matters
        // because menuFrames and refuseDefaults are destroyed before sim, and the handler on the
        // simulator's thread uses both.
        if (sim) sim->Stop();
    }

    // Starts the simulator, opens the port at its settings and identifies it, so
    // that the device counts as present. holdsRate: the device's bytes cross the
    // line at its rate.
    void Attach(devsim::Profile profile, bool holdsRate = false)
    {
        devsim::SimulatorOptions options;
        options.holdsRate = holdsRate;
        // The process id keeps test processes that run at the same time from sharing one link.
        options.linkPath =
            (std::filesystem::temp_directory_path() / ("orv-settings-" + std::to_string(getpid()))).string();
        sim = std::make_unique<devsim::DeviceSimulator>(std::move(profile), options);
        // Installed before Start, so the identification that follows is counted as well.
        sim->On(devsim::FrameKind::Menu, [this](devsim::DeviceSimulator& s, const devsim::Frame& f) {
            ++menuFrames[f.text];
            // Returning without a Send leaves the defaults query unanswered, though the frame has
            // already been counted.
            if (f.text == "^." && refuseDefaults) return;
            s.Send(devsim::AnswerMenuCommand(s.Device(), f.text));
        });
        sim->Start();
        // Has to come before Open, which is given only a COM name and finds the pseudo-terminal
        // through this mapping.
        port.SetPortDevice(kPort, sim->HostPath().c_str());
        // The line text comes from the profile, so the port opens at the rate the simulated device
        // uses.
        const CString line = ("COM3:" + sim->Device().line.ToText()).c_str();
        ASSERT_EQ(port.Open(line), 0);
        device.SetSerComm(&port);
        // The presence checks wait on real time here: room for a busy machine.
        device.m_nStatusReplyWaitMs = device_pty::kAnswerWaitMs;
        ASSERT_TRUE(device.IdentifyDevice());
        // What the program's callers send after identifying a device.
        CString reply;
        ASSERT_TRUE(device.SendMenuCommand("mnubep1!", reply, 1000));
        ASSERT_TRUE(device.VerifyDevicePresent());
    }
    devsim::SimSettings Store()
    {
        devsim::SimSettings copy;
        // Copied through Call because the simulator works on its settings on its own thread; the
        // test then compares a snapshot that cannot change under it.
        sim->Call([&] { copy = sim->Device().settings; });
        return copy;
    }
    // Every listed setting of the device in the model, in its order, with its
    // value in each of the tables, its default and its range.
    void ExpectModelHolds(const devsim::SimSettings& store, int tables) const
    {
        // The pointers lead into store, which outlives them. Unlisted settings are left out
        // because the model is not expected to hold them.
        std::vector<const devsim::SimSetting*> listed;
        for (const auto& s : store.All())
            if (s.listed) listed.push_back(&s);
        // Has to stop on a mismatch: the loop below uses one index for both lists.
        ASSERT_EQ(device.m_Settings.size(), listed.size());
        // With two tables this is "0-1". It stands in for the range of CURTBL, whose limits follow
        // from the number of tables.
        const std::string tableRange = "0-" + std::to_string(store.TableCount() - 1);
        for (size_t i = 0; i < listed.size(); ++i) {
            const devsim::SimSetting& held = *listed[i];
            const CDeviceSetting& read = *device.Setting(i);
            SCOPED_TRACE(held.tag);
            EXPECT_EQ(std::string(read.m_Tag), held.tag);
            for (int t = 0; t < tables; ++t) {
                // The current table is the one each "?." was asked in.
                const std::string value = held.tag == "CURTBL" ? std::to_string(t) : store.Value(held, t);
                EXPECT_EQ(std::string(read.m_CurrentValues[t]), value) << "table " << t;
            }
            // Columns beyond the tables that were read must stay empty.
            for (int t = tables; t < CDeviceSetting::kTables; ++t)
                EXPECT_TRUE(read.m_CurrentValues[t].IsEmpty());
            EXPECT_EQ(std::string(read.m_DefaultValue), held.tag == "CURTBL" ? "0" : held.defaultValue);
            CStringArray allowed;
            int minimum = 0, maximum = 0;
            // The expected range goes through the program's own parser, so this proves that the
            // right range text reached each setting, not that parsing is right. The one-table test
            // checks parsing against literal numbers.
            CDevice::ParseSettingRange(held.tag == "CURTBL" ? tableRange.c_str() : held.range.c_str(), &allowed,
                                       &minimum, &maximum);
            EXPECT_EQ(Items(read.m_AllowedValues), Items(allowed));
            EXPECT_EQ(read.m_nMinimum, minimum);
            EXPECT_EQ(read.m_nMaximum, maximum);
        }
    }
    // Throws on an unknown tag, which fails the test with the tag in the message. The reference is
    // good only until the next reading replaces the list.
    const CDeviceSetting& Read(const char* tag) const
    {
        for (size_t i = 0; i < device.m_Settings.size(); ++i)
            if (device.Setting(i)->m_Tag == tag) return *device.Setting(i);
        throw std::runtime_error(std::string("no setting ") + tag);
    }
    // Keeps the model's order, so comparing the result checks order as well as content.
    std::vector<std::string> Tags() const
    {
        std::vector<std::string> tags;
        for (size_t i = 0; i < device.m_Settings.size(); ++i)
            tags.emplace_back(device.Setting(i)->m_Tag);
        return tags;
    }

    QWidget mainWindow;
    // Declared before device, so the port outlives the device that holds a pointer to it.
    CSerComm port;
    SeveralTablesDevice device;
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::map<std::string, int> menuFrames;  // on the simulator's thread until it stops
    // Atomic because the test sets it while the handler reads it on the simulator's thread.
    std::atomic<bool> refuseDefaults{false};
};

}  // namespace

TEST_F(SettingsOnPty, TwoTablesFillTheModelExactlyAsTheDeviceHoldsThem)
{
    devsim::Profile base = devsim::Profile::LoadNamed("radio-base");
    base.settings.SelectTable(1);  // the reading returns to the table it found
    Attach(base);
    // Set by hand to match the profile: two tables to read, and table 1 as the one to return to.
    device.m_nTableCount = 2;
    device.m_nCurrentTable = 1;
    QProgressBar bar;
    std::vector<int> positions;
    // valueChanged fires only when the value changes. A new bar stands at -1, so the first move to
    // 0 is recorded too.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    // Drops selections made while attaching, leaving only those of the reading.
    device.selected.clear();

    ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));

    const devsim::SimSettings store = Store();
    ExpectModelHolds(store, 2);
    // Spot checks against the profile itself, so the comparison above cannot agree by accident.
    EXPECT_EQ(Items(Read("SUFBK2").m_CurrentValues).at(1), "990D0A");
    EXPECT_EQ(std::string(Read("SUFBK2").m_DefaultValue), "0D");
    EXPECT_EQ(Items(Read("C39ENA").m_CurrentValues).at(0), "1");
    EXPECT_EQ(Items(Read("C39ENA").m_CurrentValues).at(1), "0");
    EXPECT_EQ(Read("232BAD").m_nMaximum, 9);

    EXPECT_EQ(device.selected, (std::vector<int>{0, 1, 1}));  // each table, then back to the one found
    EXPECT_EQ(store.CurrentTable(), 1);
    EXPECT_EQ(device.GetCurrentTable(), 1);
    EXPECT_EQ(store.Value(*store.Find("MNUBEP")), "1");  // the menu beep is on again
    // The bar ends at 50 when there are no tables, and each table adds 10: 50 + 2 * 10 = 70.
    EXPECT_EQ(bar.maximum(), 70);
    EXPECT_EQ(positions, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(device.m_bPreSufBlocks, 1);
    EXPECT_EQ(device.m_bCIDNEW, 1);
    EXPECT_EQ(Items(device.m_SymbologyNames),
              (std::vector<std::string>{"All Symbologies", "No Read", "Code 39", "Code 128", "UPC-A",
                                        "UPC-A / EAN-13 With Extended Coupon Code", "UPC-E", "EAN/JAN-13",
                                        "RSS / EAN-UCC Composite"}));
    // The suffix blocks of both tables ("990D", "990D0A"): one entry each, for all symbologies.
    ASSERT_EQ(device.m_PreSufLists[0].size(), 1u);
    ASSERT_EQ(device.m_PreSufLists[1].size(), 1u);
    EXPECT_EQ(static_cast<CPreSufEntry*>(device.m_PreSufLists[0][0].get())->m_Symbology, CString("All Symbologies"));
    EXPECT_EQ(static_cast<CPreSufEntry*>(device.m_PreSufLists[0][0].get())->m_bPrefix, 0);
    EXPECT_TRUE(device.m_PreSufLists[2].empty());
}

// On a line that carries the device's bytes at its rate, a long table takes its
// replies seconds past the queries' limits; every piece that arrives extends
// the wait, so the whole table is read.
TEST_F(SettingsOnPty, ALargeTableIsReadWholeOnALineHeldToItsRate)
{
    struct Case {
        const char* profile;
        long rate;
        int count;
    };
    // At ten bits a character, 9600 carries 960 characters a second and 115200 carries 11520. The
    // six-character tags alone then need 400 * 6 / 960 = 2.5 s and 6400 * 6 / 11520 = 3.3 s.
    const Case cases[] = {{"corded-9600", 9600, 400}, {"matrix-115200", 115200, 6400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        devsim::Profile profile = devsim::Profile::LoadNamed(c.profile);
        // The count was chosen for this rate; with another rate the replies might no longer
        // outlast the limits.
        ASSERT_EQ(profile.line.rate, c.rate);
        int listed = 0;
        for (const auto& s : profile.settings.All())
            listed += s.listed ? 1 : 0;
        // Starts at the number already listed, so the padding brings the total to count and the
        // last tag of the first case is X00399.
        for (int i = listed; i < c.count; ++i) {
            char tag[16];
            std::snprintf(tag, sizeof tag, "X%05d", i);
            devsim::SimSetting& s = profile.settings.Add(tag, std::to_string(i % 256));
            s.range = "0-255";
            // Always differs from the current value, so a mix-up of the two shows. For X00399 the
            // value is 399 % 256 = 143 and the default 406 % 256 = 150.
            s.defaultValue = std::to_string((i + 7) % 256);
        }
        Attach(std::move(profile), true);
        QProgressBar bar;
        ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));
        ExpectModelHolds(Store(), 1);
        EXPECT_EQ(std::string(Read("X00399").m_DefaultValue), "150");
        // The next Attach reuses the same port and link path, so the port is closed and the old
        // simulator destroyed before a new one is built.
        port.Close();
        sim->Stop();
        sim.reset();
    }
}

TEST_F(SettingsOnPty, OneTableGivesEachSettingItsValueDefaultAndRange)
{
    // There is no [Defaults] section, so each default is expected to equal the value given here.
    // The closing bar in "0|1|" must not produce a third, empty choice.
    Attach(devsim::Profile::Parse("[Device]\nProductName = LS3800\nRevision = 31205370-012\n"
                                  "LineSettings = 9600,N,8,1\nStatusCode = CE01\n"
                                  "[Settings]\n232BAD = 5\nC39ENA = 1\n[Ranges]\n232BAD = 0-9\nC39ENA = 0|1|\n",
                                  "one table"));
    QProgressBar bar;
    ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));
    ASSERT_EQ(Tags(), (std::vector<std::string>{"232BAD", "C39ENA", "REV_QZ"}));
    const CDeviceSetting& baud = Read("232BAD");
    EXPECT_EQ(baud.m_CurrentValues[0], CString("5"));
    EXPECT_EQ(baud.m_DefaultValue, CString("5"));
    EXPECT_EQ(baud.m_nMinimum, 0);
    EXPECT_EQ(baud.m_nMaximum, 9);
    // A span such as "0-9" fills the limits and leaves the list empty; a list such as "0|1|" does
    // the reverse and leaves both limits at 0.
    EXPECT_EQ(baud.m_AllowedValues.GetSize(), 0);
    const CDeviceSetting& code39 = Read("C39ENA");
    EXPECT_EQ(code39.m_CurrentValues[0], CString("1"));
    EXPECT_EQ(code39.m_DefaultValue, CString("1"));
    EXPECT_EQ(Items(code39.m_AllowedValues), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(code39.m_nMinimum, 0);
    EXPECT_EQ(code39.m_nMaximum, 0);
    EXPECT_EQ(device.m_bPreSufBlocks, 0);
    EXPECT_EQ(Items(device.m_SymbologyNames), (std::vector<std::string>{"All Symbologies", "No Read", "Code 39"}));
}

TEST_F(SettingsOnPty, ASecondReadingReplacesTheListAndAFailedOneKeepsIt)
{
    Attach(devsim::Profile::LoadNamed("corded-9600"));
    QProgressBar bar;
    ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));
    const std::vector<std::string> all = Tags();
    // Makes sure there is enough to filter, so that the comparison below means something.
    ASSERT_GT(all.size(), 10u);

    CStringArray skip;
    skip.Add("232");
    // Lower case on purpose: an entry must match the start of a tag whatever its case.
    skip.Add("c39");
    ASSERT_TRUE(DeviceReadSettings(device, nullptr, &bar, &skip));
    std::vector<std::string> kept;
    for (const std::string& tag : all)
        if (tag.rfind("232", 0) != 0 && tag.rfind("C39", 0) != 0) kept.push_back(tag);
    EXPECT_EQ(Tags(), kept);

    // The device stops answering the defaults query: FALSE, and the model as it was.
    refuseDefaults = true;
    // Emptied first, so that a failed reading which still rebuilt the names would be noticed.
    device.m_SymbologyNames.RemoveAll();
    EXPECT_FALSE(DeviceReadSettings(device, nullptr, &bar, nullptr));
    // The model is that of the last successful reading, the filtered one, not the full list.
    EXPECT_EQ(Tags(), kept);
    EXPECT_EQ(device.m_SymbologyNames.GetSize(), 0);
}

TEST_F(SettingsOnPty, NoTablesQueryNoneAndBuildNoSetting)
{
    Attach(devsim::Profile::LoadNamed("corded-9600"));
    device.m_nTableCount = 0;
    QProgressBar bar;
    std::vector<int> positions;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    EXPECT_TRUE(DeviceReadSettings(device, nullptr, &bar, nullptr));
    EXPECT_TRUE(device.m_Settings.empty());
    EXPECT_EQ(bar.maximum(), 50);
    EXPECT_EQ(positions, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    // The handler writes menuFrames on the simulator's thread, so the map is read only after the
    // stop.
    sim->Stop();
    // "?." is asked once per table, hence not at all here, while the other two queries do not
    // depend on the tables.
    EXPECT_EQ(menuFrames["?."], 0);
    EXPECT_EQ(menuFrames["*."], 1);
    EXPECT_EQ(menuFrames["^."], 1);
    // The symbology list still starts with its two fixed rows.
    EXPECT_EQ(Items(device.m_SymbologyCodes), (std::vector<std::string>{"99", "9C"}));
}

TEST_F(SettingsOnPty, WithoutADeviceNothingIsRead)
{
    Exposed<CDevice> lonely;
    auto setting = std::make_unique<CDeviceSetting>();
    setting->m_Tag = "KEPTME";
    // Put in beforehand to show that a reading which fails at once leaves the old list alone.
    lonely.m_Settings.push_back(std::move(setting));
    QProgressBar bar;
    EXPECT_FALSE(DeviceReadSettings(lonely, nullptr, &bar, nullptr));
    ASSERT_EQ(lonely.m_Settings.size(), 1u);
    EXPECT_EQ(lonely.Setting(0)->m_Tag, CString("KEPTME"));
    // An empty string means failure; a device with nothing to clone gives "DEFALT." instead.
    EXPECT_EQ(lonely.BuildCloneCommand(), CString());
    EXPECT_EQ(lonely.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(SettingsOnPty, TheCloneCommandListsWhatDiffersFromTheDefaults)
{
    // Every setting at its default but a revision setting.
    Attach(devsim::Profile::Parse("[Device]\nProductName = LS3800\nRevision = 31205370-012\n"
                                  "LineSettings = 9600,N,8,1\nStatusCode = CE01\n"
                                  "[Settings]\n232BAD = 5\nMNUBEP = 1\nC39ENA = 1\nREVINF = 2.07\nBEPLVL = 2\n"
                                  "[Ranges]\nC39ENA = 0|1\n[Defaults]\nREVINF = 1.00\n",
                                  "clone"));
    // REVINF differs from its default, 2.07 against 1.00, yet is left out because it is a revision
    // setting.
    EXPECT_EQ(device.BuildCloneCommand(), CString("DEFALT."));
    sim->Call([&] { sim->Device().settings.SetValue("C39ENA", "0"); });
    EXPECT_EQ(device.BuildCloneCommand(), CString("DEFALT;C39ENA0."));
    sim->Call([&] { sim->Device().settings.SetValue("BEPLVL", "1"); });
    // Differences follow the device's own order, joined by semicolons with one final stop: C39ENA
    // comes before BEPLVL in the profile.
    EXPECT_EQ(device.BuildCloneCommand(), CString("DEFALT;C39ENA0;BEPLVL1."));

    refuseDefaults = true;
    // Without the defaults there is nothing to compare with, so no partial command is returned.
    EXPECT_EQ(device.BuildCloneCommand(), CString());
}

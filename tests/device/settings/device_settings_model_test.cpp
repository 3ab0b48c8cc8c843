// The settings model without a device: range texts, the reply-item walker, a
// setting's archive form inside the device's, the block-form check and the
// symbology list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/object/Device.h"
#include "device/settings/DeviceSetting.h"
#include "device/settings/ReplyItems.h"
#include "device/settings/SymbologyTable.h"
#include "framework/CArchive.h"
#include "tests/device/ArchiveBytes.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/support/StringItems.h"

namespace {

CStringArray Array(std::initializer_list<const char*> items)
{
    CStringArray a;
    for (const char* s : items)
        a.Add(s);
    return a;
}

// Gives the device one more setting with just its tag filled in; the other fields keep their
// constructed values. The device takes ownership, and the order of the calls becomes the order of
// the settings, which the symbology tests below depend on.
void AddSetting(Exposed<CDevice>& device, const char* tag)
{
    auto setting = std::make_unique<CDeviceSetting>();
    setting->m_Tag = tag;
    device.m_Settings.push_back(std::move(setting));
}

using archivebytes::Load;
using archivebytes::Str;
using archivebytes::Store;
using archivebytes::U32;

// A device archive of two tables holding two settings, laid out by hand.
std::string TwoSettingsArchive(uint32_t tableCount = 2)
{
    // The table count alone follows the parameter. The settings below keep two table values each
    // whatever is passed, so TwoSettingsArchive(10) announces ten tables over settings that are
    // laid out for two.
    std::string b = U32(32) + U32(0) + U32(1) + U32(tableCount) + Str("0D") + U32(0);
    b += U32(2);
    // tag, default, minimum, maximum, spare, table 0, table 1, allowed count, allowed
    b += Str("232BAD") + Str("5") + U32(0) + U32(9) + U32(0) + Str("5") + Str("7") + U32(0);
    // The spare field of 77 and the maximum of 0 differ from what a new setting holds (0 and
    // 1000), so a field that loading left out would show in the checks.
    b += Str("C39ENA") + Str("1") + U32(0) + U32(0) + U32(77) + Str("1") + Str("0") + U32(2) + Str("0") + Str("1");
    // One zero count per list: nine prefix and suffix tables with their auxiliary list, then nine
    // data-format tables with theirs, 2 * (9 + 1) = 20. One count too few or too many would shift
    // whatever is read after it.
    for (int i = 0; i < 20; ++i)
        b += U32(0);  // the prefix, suffix and data-format lists
    for (int i = 0; i < 4; ++i)
        b += U32(0);                                                        // symbology and terminal arrays
    b += Str("") + U32(999) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + Str("");  // an empty identity
    return b;
}

}  // namespace

// The rows fix how a text is taken apart. A bar makes it a list, where a closing bar adds no empty
// value but a leading or doubled one does. A minus sign after the first character makes it a
// range, and a side without digits reads as 0, so "a-b" gives 0 and 0. A text with neither, such
// as "9600" or "-5", is one allowed value.
TEST(SettingRange, FillsTheRangeFieldsFromTheRangeText)
{
    struct Case {
        const char* text;
        std::vector<std::string> allowed;
        int minimum, maximum;
    } cases[] = {
        {"0-255", {}, 0, 255},
        {"-5-10", {}, -5, 10},  // a leading minus sign is no separator
        {"0|1|2|", {"0", "1", "2"}, 0, 0},
        {"0|1|2", {"0", "1", "2"}, 0, 0},
        {"9600", {"9600"}, 0, 0},
        {"|A", {"", "A"}, 0, 0},
        {"0||1|", {"0", "", "1"}, 0, 0},
        {"", {}, 0, 0},
        {" 3- +7x", {}, 3, 7},  // white space, a sign, digits up to the first other character
        {"a-b", {}, 0, 0},
        {"1-3|5", {"1-3", "5"}, 1, 3},  // a list and a range at once give both
        {"-5", {"-5"}, 0, 0},
    };
    for (const auto& c : cases) {
        CStringArray allowed;
        allowed.Add("kept");  // what was there stays: values are appended
        // No row expects 11 or 12, so the rows that expect 0 and 0 also prove that both numbers
        // are written when the text holds no range.
        int minimum = 11, maximum = 12;
        CDevice::ParseSettingRange(c.text, &allowed, &minimum, &maximum);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.allowed.begin(), c.allowed.end());
        EXPECT_EQ(Items(allowed), expected) << '"' << c.text << '"';
        EXPECT_EQ(minimum, c.minimum) << '"' << c.text << '"';
        EXPECT_EQ(maximum, c.maximum) << '"' << c.text << '"';
    }
}

// The count is maximum - minimum + 1: "0-3" gives 4 and "1-3" gives 3, while "0-15" would give 16
// and is held to 9. A list, a range that runs backwards and an empty reply all fall back to one
// table, so the result stays within 1 to 9.
TEST(SettingRange, TableCountFromTheTableRangeReply)
{
    struct Case {
        const char* reply;
        int count;
    } cases[] = {
        {"curtbl0-3\x06.", 4},    {"CURTBL1-3\x06.", 3},  // the echoed tag is not read as the minimum
        {"curtbl0-15\x06.", 9},                           // no more than the model holds
        {"curtbl0|1|2|\x06.", 1}, {"curtbl5-2\x06.", 1}, {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDevice::TableCountFromReply(c.reply), c.count) << c.reply;
}

// The first six characters of an item are its tag and the rest, up to the status byte, its value;
// an item shorter than that, such as "AB", is all tag. Because the status byte is looked for
// before any separator, the value "1.2;3" stays in one piece. Separators divide the text only
// where no status byte is left.
TEST(ReplyItems, TakesEachItemUpToTheCharacterAfterItsStatusByte)
{
    struct Item {
        std::string text, tag, value;
        char status, separator;
    };
    struct Case {
        const char* what;
        // In these literals a hex escape runs on for as long as hex digits follow. "\x06;C39ENA1"
        // works because the semicolon ends the escape; a tag placed straight after it would be
        // drawn into the number.
        std::string reply;
        std::vector<Item> items;
    } cases[] = {
        {"two acknowledged items",
         "232BAD5\x06;C39ENA1\x06.",
         {{"232BAD5\x06;", "232BAD", "5", 6, ';'}, {"C39ENA1\x06.", "C39ENA", "1", 6, '.'}}},
        {"NAK and ENQ end items too",
         "232BAD10\x15;ABCDEF?\x05.",
         {{"232BAD10\x15;", "232BAD", "10", 0x15, ';'}, {"ABCDEF?\x05.", "ABCDEF", "?", 0x05, '.'}}},
        {"an empty value", "PREBK2\x06.", {{"PREBK2\x06.", "PREBK2", "", 6, '.'}}},
        {"a value holding separators", "REV_QZ1.2;3\x06.", {{"REV_QZ1.2;3\x06.", "REV_QZ", "1.2;3", 6, '.'}}},
        {"a short tag", "AB\x05.", {{"AB\x05.", "AB", "", 5, '.'}}},
        {"cut after the status byte", "C39ENA1\x06", {{"C39ENA1\x06", "C39ENA", "1", 6, 0}}},
        {"no status byte: up to the next separator",
         "C39ENA1;232BAD5",
         {{"C39ENA1;", "C39ENA", "1", 0, ';'}, {"232BAD5", "232BAD", "5", 0, 0}}},
    };
    for (const auto& c : cases) {
        CReplyItems items(CString(c.reply.data(), static_cast<int>(c.reply.size())));
        // The walker keeps its own position, so the expected items have to be listed in reply
        // order. Asking AtEnd before each step stops the test at a missing item instead of
        // comparing with an empty one.
        for (const Item& expected : c.items) {
            ASSERT_FALSE(items.AtEnd()) << c.what;
            const CReplyItem item = items.Next();
            EXPECT_EQ(std::string(item.text, item.text.GetLength()), expected.text) << c.what;
            EXPECT_EQ(std::string(item.tag), expected.tag) << c.what;
            EXPECT_EQ(std::string(item.value), expected.value) << c.what;
            EXPECT_EQ(item.status, expected.status) << c.what;
            EXPECT_EQ(item.separator, expected.separator) << c.what;
        }
        // Together with the loop this fixes the number of items: a walker that split one item into
        // two would still have text left here. Next past the end has to give an empty item, not
        // fail.
        EXPECT_TRUE(items.AtEnd()) << c.what;
        EXPECT_TRUE(items.Next().text.IsEmpty()) << c.what;
    }
}

// The reply is walked item by item and the first item with the tag wins, so the later "c39enaX"
// does not replace the value found before it.
TEST(ReplyItems, FindsAValueByItsTagAtItemStartsOnly)
{
    const CString reply = "PREBK2C39ENA\x06;C39ENA0|1|\x06;c39enaX\x06.";
    CString value = "old";
    EXPECT_TRUE(CReplyItems::FindValue(reply, "C39ENA", value));
    EXPECT_EQ(value, CString("0|1|"));  // not the text after "C39ENA" inside the first item's value
    EXPECT_TRUE(CReplyItems::FindValue(reply, "PREBK2", value));
    EXPECT_EQ(value, CString("C39ENA"));
    // The lookup that fails comes after two that succeeded, so value still holds "C39ENA" on
    // entry. It must come back empty, and a caller cannot keep a default in it across a failed
    // lookup.
    EXPECT_FALSE(CReplyItems::FindValue(reply, "232BAD", value));
    EXPECT_TRUE(value.IsEmpty());
}

// A setting's archive form has no count of its table values; the device's table count, read
// earlier in the same archive, says how many strings to take. With a wrong count the first
// setting's second value, "7", or the allowed count after it would be read as something else.
TEST(DeviceSettingArchive, LoadsEachSettingForTheDevicesTableCountAndStoresItBack)
{
    Exposed<CDevice> device;
    Load(device, TwoSettingsArchive());
    ASSERT_EQ(device.m_Settings.size(), 2u);
    const CDeviceSetting* baud = device.Setting(0);
    EXPECT_EQ(baud->m_Tag, CString("232BAD"));
    EXPECT_EQ(baud->m_nMaximum, 9);
    EXPECT_EQ(Items(baud->m_CurrentValues), (std::vector<std::string>{"5", "7"}));  // exactly two tables
    const CDeviceSetting* code39 = device.Setting(1);
    EXPECT_EQ(code39->m_nSpare, 77);
    EXPECT_EQ(code39->m_nMaximum, 0);
    EXPECT_EQ(Items(code39->m_AllowedValues), (std::vector<std::string>{"0", "1"}));
    // Comparing the whole archive also covers the fields that are not checked one by one above,
    // such as the defaults and the empty lists.
    EXPECT_EQ(Store(device), TwoSettingsArchive());
}

// A new setting holds nine empty table values, but the archive takes as many as the device has
// tables. With a count of 3 the expected bytes therefore carry three empty strings between the
// spare field and the allowed count.
TEST(DeviceSettingArchive, ANewSettingStoresItsConstructedState)
{
    const CDeviceSetting fresh;
    EXPECT_EQ(fresh.m_CurrentValues.GetSize(), 9);
    EXPECT_EQ(fresh.m_nMinimum, 0);
    EXPECT_EQ(fresh.m_nMaximum, 1000);
    Exposed<CDevice> device;
    device.m_nTableCount = 3;
    device.m_Settings.push_back(std::make_unique<CDeviceSetting>());
    const std::string bytes = Store(device);
    const std::string setting = Str("") + Str("") + U32(0) + U32(1000) + U32(0) + Str("") + Str("") + Str("") + U32(0);
    // The sum is 27: four numbers of 4 bytes, 3 bytes for the two-character wake-up text with its
    // length, and two more numbers. A default wake-up text of another length would move the
    // setting.
    const size_t first = 4 * 4 + 3 + 4 + 4;  // version .. wake-up text, blocks flag, settings count
    EXPECT_EQ(bytes.substr(first, setting.size()), setting);
}

// Loading is all or nothing. Each archive fails at a different depth, and the device must still
// hold its own setting and its table count of 1, although the header with the new count had been
// read by then.
TEST(DeviceSettingArchive, ACorruptSettingLeavesTheDeviceAsItWas)
{
    struct Case {
        const char* what;
        std::string bytes;
        CArchiveException::Cause cause;
    };
    const std::string good = TwoSettingsArchive();
    std::string hugeAllowed = good;
    // The four count bytes are searched for together with the two values after them, because
    // U32(2) alone also occurs as the table count and the settings count. The check that follows
    // has to come before replace, which would throw on npos.
    const size_t allowed = good.find(U32(2) + Str("0") + Str("1"));
    ASSERT_NE(allowed, std::string::npos);
    // Both counts are impossible but fail differently: 0x7FFFFFF0 is positive and more than the
    // bytes left can hold, so the end of the file is reported, while 0x80000000 is negative as a
    // signed number and is refused as bad format.
    hugeAllowed.replace(allowed, 4, U32(0x7FFFFFF0));
    std::string negativeAllowed = good;
    negativeAllowed.replace(allowed, 4, U32(0x80000000));
    const Case cases[] = {
        {"more tables than the model holds", TwoSettingsArchive(10), CArchiveException::badFormat},
        {"an allowed-value count the file cannot hold", hugeAllowed, CArchiveException::endOfFile},
        {"a negative allowed-value count", negativeAllowed, CArchiveException::badFormat},
        {"cut inside the second setting", good.substr(0, allowed + 2), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Exposed<CDevice> device;
        AddSetting(device, "KEPTME");
        try {
            Load(device, c.bytes);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        ASSERT_EQ(device.m_Settings.size(), 1u) << c.what;
        EXPECT_EQ(device.Setting(0)->m_Tag, CString("KEPTME")) << c.what;
        EXPECT_EQ(device.GetTableCount(), 1) << c.what;
    }
}

// The three tags may stand in any order and among others, but a missing one or one in lower case
// gives 0. Case counts here, unlike in the symbology list below.
TEST(BlockFormatSupport, NeedsAllThreeBlockTagsSpelledExactly)
{
    struct Case {
        std::vector<const char*> tags;
        int flag;
    } cases[] = {
        {{"C39ENA", "DFMBK3", "PREBK2", "SUFBK2"}, 1},
        {{"SUFBK2", "PREBK2", "DFMBK3"}, 1},
        {{"DFMBK3", "PREBK2"}, 0},
        {{"dfmbk3", "PREBK2", "SUFBK2"}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        Exposed<CDevice> device;
        // The flag starts as the opposite of the expected result, so the check has to write it for
        // 0 as well as for 1.
        device.m_bPreSufBlocks = 1 - c.flag;
        for (const char* tag : c.tags)
            AddSetting(device, tag);
        device.CheckBlockFormatSupport();
        EXPECT_EQ(device.m_bPreSufBlocks, c.flag) << c.tags.size();
    }
}

// Two fixed rows come first, then the rows of the enable tags in settings order. Several tags may
// share a row: UPAENA and UE0ENA give one "UPC" without CIDNEW. With it UPAENA gives two rows, and
// since CIDNEW stands last in that case, the whole settings list must be searched for it before
// the first row is chosen.
TEST(SymbologyList, FollowsTheTableForDevicesWithAndWithoutCidnew)
{
    struct Case {
        const char* what;
        std::vector<const char*> tags;
        std::vector<std::string> names, codes;
        int cidnew;
    } cases[] = {
        {"old rows",
         {"C39ENA", "232BAD", "UPAENA", "UE0ENA", "E13ENA"},
         {"All Symbologies", "No Read", "Code 39", "UPC", "EAN/JAN"},
         {"99", "9C", "62", "63", "64"},
         0},
        {"new rows",
         {"C39ENA", "UPAENA", "UE0ENA", "E13ENA", "CIDNEW"},
         {"All Symbologies", "No Read", "Code 39", "UPC-A", "UPC-A / EAN-13 With Extended Coupon Code", "EAN/JAN-13"},
         {"99", "9C", "62", "63", "64", "64"},
         1},
        {"a group gives one row",
         {"RSSENA", "RSLENA", "COMENA"},
         {"All Symbologies", "No Read", "RSS / EAN-UCC Composite"},
         {"99", "9C", "79"},
         0},
        {"UPC-E once among the new rows",
         {"cidnew", "UPEEN0", "UPEEN1", "EA8ENA"},
         {"All Symbologies", "No Read", "UPC-E", "EAN/JAN-8"},
         {"99", "9C", "45", "44"},
         1},
        {"case is ignored",
         {"c39ena", "eanemu", "128en0"},
         {"All Symbologies", "No Read", "Code 39", "UCC/EAN-128"},
         {"99", "9C", "62", "49"},
         0},
        {"settings order",
         {"AZTENA", "CBRENA", "412ENA"},
         {"All Symbologies", "No Read", "Aztec", "Codabar", "BC412"},
         {"99", "9C", "7A", "61", "78"},
         0},
    };
    for (const auto& c : cases) {
        Exposed<CDevice> device;
        for (const char* tag : c.tags)
            AddSetting(device, tag);
        device.BuildSymbologyList();
        EXPECT_EQ(device.m_bCIDNEW, c.cidnew) << c.what;
        EXPECT_EQ(Items(device.m_SymbologyNames), c.names) << c.what;
        // Names and codes are parallel lists: entry i of one belongs to entry i of the other, so a
        // row has to be added to both. Codes may repeat, as 64 does among the new rows.
        EXPECT_EQ(Items(device.m_SymbologyCodes), c.codes) << c.what;
        // Building again gives the same list, not a longer one.
        device.BuildSymbologyList();
        EXPECT_EQ(Items(device.m_SymbologyNames), c.names) << c.what;
    }
}

// Tags are appended as spelled, lower case included, and what was in the array stays. Endings such
// as ENA and EN1 count, as does EANEMU, which has no such ending; "EN" alone and a tag ending in
// EN2 do not.
TEST(SymbologyList, CollectsEnableTagsOnly)
{
    Exposed<CDevice> device;
    for (const char* tag : {"C39ENA", "232BAD", "upeen1", "EANEMU", "EN", "C39SSX", "UPEEN2"})
        AddSetting(device, tag);
    CStringArray tags;
    tags.Add("kept");
    device.CollectSymbologyTags(&tags);
    EXPECT_EQ(Items(tags), (std::vector<std::string>{"kept", "C39ENA", "upeen1", "EANEMU"}));
}

// The rows are asked for directly, so the two fixed rows are absent and the CIDNEW choice is
// passed in instead of being found among the tags. An unknown tag such as XYZENA, or UPEEN1
// without CIDNEW, adds nothing to either list.
TEST(SymbologyList, EveryRowOfTheTable)
{
    // Each tag alone, on a device with and on one without CIDNEW.
    struct Case {
        const char* tag;
        bool cidnew;
        std::vector<std::string> names, codes;
    } cases[] = {
        {"CBRENA", false, {"Codabar"}, {"61"}},
        {"C39ENA", false, {"Code 39"}, {"62"}},
        {"R25ENA", false, {"Code 2 of 5"}, {"66"}},
        {"I25ENA", false, {"Inter 2/5"}, {"65"}},
        {"A25ENA", false, {"IATA 2/5"}, {"66"}},
        {"X25ENA", false, {"Matrix 2/5"}, {"6D"}},
        {"C93ENA", false, {"Code 93"}, {"69"}},
        {"128ENA", false, {"Code 128"}, {"6A"}},
        {"C11ENA", false, {"Code 11"}, {"68"}},
        {"MSIENA", false, {"MSI"}, {"67"}},
        {"PLSENA", false, {"Plessey"}, {"6E"}},
        {"PDFENA", false, {"PDF417"}, {"72"}},
        {"QRCENA", false, {"QR Code"}, {"73"}},
        {"IDMENA", false, {"Data Matrix"}, {"77"}},
        {"MAXENA", false, {"Maxicode"}, {"78"}},
        {"AZTENA", false, {"Aztec"}, {"7A"}},
        {"VERENA", false, {"VeriCode"}, {"76"}},
        {"NETENA", false, {"PostNet"}, {"50"}},
        {"BPOENA", false, {"BPO 4 State"}, {"42"}},
        {"CANENA", false, {"Canadian 4 State"}, {"43"}},
        {"ZEDENA", false, {"Code Z"}, {"75"}},
        {"C49ENA", false, {"Code 49"}, {"6C"}},
        {"MPDENA", false, {"Micro PDF417"}, {"52"}},
        {"412ENA", false, {"BC412"}, {"78"}},
        {"JAPENA", false, {"Japan Postal"}, {"4A"}},
        {"RSEENA", true, {"RSS / EAN-UCC Composite"}, {"79"}},
        {"PLNENA", false, {"Planet Code"}, {"4C"}},
        {"POSENA", false, {"PosiCode"}, {"57"}},
        {"CPCENA", false, {"China Postal"}, {"51"}},
        {"TELENA", false, {"Telepen"}, {"74"}},
        {"KPCENA", false, {"Korea Postal"}, {"3F"}},
        {"CBFENA", false, {"Codablock F"}, {"71"}},
        {"TRIENA", false, {"Tri-Optic"}, {"3D"}},
        {"16KENA", false, {"Code 16K"}, {"6F"}},
        {"C32ENA", false, {"Code 32"}, {"3C"}},
        {"T39ENA", false, {"TCIF Linked Code 39"}, {"54"}},
        {"KIXENA", false, {"KIX (Netherlands) Postal"}, {"4B"}},
        {"AUSENA", false, {"Australian Postal"}, {"41"}},
        {"EANEMU", true, {"UCC/EAN-128"}, {"49"}},
        {"OCRENA", false, {"OCR"}, {"4F"}},
        {"UPAENA", true, {"UPC-A", "UPC-A / EAN-13 With Extended Coupon Code"}, {"63", "64"}},
        {"UPEEN1", true, {"UPC-E"}, {"45"}},
        {"UPEEN1", false, {}, {}},
        {"E13ENA", true, {"EAN/JAN-13"}, {"64"}},
        {"EA8ENA", true, {"EAN/JAN-8"}, {"44"}},
        {"UE1ENA", false, {"UPC"}, {"63"}},
        {"UE1ENA", true, {}, {}},
        {"EA8ENA", false, {"EAN/JAN"}, {"64"}},
        {"XYZENA", false, {}, {}},
    };
    for (const auto& c : cases) {
        CStringArray names, codes;
        AppendSymbologies(Array({c.tag}), c.cidnew, names, codes);
        EXPECT_EQ(Items(names), c.names) << c.tag << (c.cidnew ? " new" : " old");
        EXPECT_EQ(Items(codes), c.codes) << c.tag << (c.cidnew ? " new" : " old");
    }
}

// Code 66 belongs to two rows, and the one whose setting was added first is returned, so the order
// of the tags matters here. Names must match in full: "Maxi" finds nothing although "Maxicode" is
// listed.
TEST(SymbologyList, LooksUpNamesAndCodesIgnoringCaseFirstMatchFirst)
{
    Exposed<CDevice> device;
    for (const char* tag : {"128ENA", "R25ENA", "A25ENA", "MAXENA"})
        AddSetting(device, tag);
    // The lookups search the built lists, not the settings, so this has to run after the last
    // setting is added.
    device.BuildSymbologyList();
    EXPECT_EQ(device.SymbologyNameFromCode("6a"), CString("Code 128"));
    EXPECT_EQ(device.SymbologyNameFromCode("66"), CString("Code 2 of 5"));  // shared with IATA 2/5
    EXPECT_EQ(device.SymbologyNameFromCode("9c"), CString("No Read"));
    EXPECT_EQ(device.SymbologyNameFromCode("7A"), CString());  // Aztec is not on this device
    EXPECT_EQ(device.SymbologyCodeFromName("iata 2/5"), CString("66"));
    EXPECT_EQ(device.SymbologyCodeFromName("MAXICODE"), CString("78"));
    EXPECT_EQ(device.SymbologyCodeFromName("Maxi"), CString());
}

// Which of the bytes a purge or a settle throws away are the device's own late
// replies and which are data it sent unasked (scans).
#include <gtest/gtest.h>

#include <string>

#include "device/port/DeviceReplies.h"

namespace {

TEST(DeviceReplies, OnlyWhatIsNoReplyIsData)
{
    const std::string ACK = "\x06", NAK = "\x15", ENQ = "\x05";
    struct Case {
        const char* name;
        std::string bytes;
        std::string data;
    };
    const Case cases[] = {
        {"nothing", "", ""},
        {"a scan", "H32\r\n", "H32\r\n"},
        {"a status reply", ACK + NAK + "\xCE\x10", ""},
        {"menu replies of every status", "REV_QZ12" + ACK + ".P_NAMEx" + NAK + "!232BAD9" + ENQ + "&", ""},
        {"a loader's lone answers", ACK + NAK + ACK, ""},
        {"a scan, then a reply", "H32\r\nCURTBL0" + ACK + ".", "H32\r\n"},
        {"a reply, then a scan", "CURTBL0" + ACK + ".H33\r\n", "H33\r\n"},
        {"a status reply between scans", "H1\r\n" + ACK + NAK + "\xCE\x10" + "H2\r\n", "H1\r\nH2\r\n"},
        {"a scan cut short", "H3", "H3"},
        {"the status bytes a wait cut off a reply", "\x02", ""},
        {"a status byte after a scan", "H4\r\n\xCE\x10", "H4\r\n"},
        {"a reply cut short is data", "REV_QZ12", "REV_QZ12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputThatIsNoReply(c.bytes), c.data) << c.name;
}

}  // namespace

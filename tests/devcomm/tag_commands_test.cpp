// The command classes: their parameter tables and their default wire forms,
// byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/ByteText.h"

namespace {

// One row per command class. Each test builds its own object from the row, so no test sees fields
// that another has changed.
struct ClassCase {
    const char* className;
    std::function<std::unique_ptr<HTAG>()> make;
    std::vector<std::string> ownParameters;  // after the seven standard rows
    std::string defaultForm;                 // unframed, empty payload
};

// The lambda keeps only the pointer to the name, so the text must outlive it, as the string
// literals in the table do.
template <class T>
std::function<std::unique_ptr<HTAG>()> Maker(const char* name)
{
    return [name] { return std::make_unique<T>(name, nullptr, nullptr, nullptr); };
}

// In a default form each value stands before its parameter's name, and GS closes the list: "2P"
// sets P to 2. Parameters that are registered but not sent by default are missing from the form,
// as IGNTYP is for ENGSTO. HTAG_CALIBRATION differs: it sends no P, and its empty table goes out
// as seven separators after GS.
std::vector<ClassCase> Classes()
{
    return {
        {"HTAG_SCRIPT", Maker<HTAG_SCRIPT>("KSLSMS"), {"FILE", "WG", "DEF"}, "KSLSMS2P\"UNKNOWN\"FILE0WG0DEF" + GS},
        {"HTAG_SCRIPT_HANDLE_CREATE", Maker<HTAG_SCRIPT_HANDLE_CREATE>("KSLSHC"), {}, "KSLSHC2P" + GS},
        {"HTAG_SCRIPT_HANDLE_DELETE", Maker<HTAG_SCRIPT_HANDLE_DELETE>("KSLSHD"), {}, "KSLSHD2P" + GS},
        {"HTAG_CODE_IMAGE",
         Maker<HTAG_CODE_IMAGE>("APPCOD"),
         {"FILE", "CMP", "STORE", "STARTADDRESS", "SIZE", "BOOTMODEFLASHIMAGE", "CRC", "REBOOT", "OVERRIDEAPPTYPE",
          "OVERRIDEDEVTYPE", "INDICATORS", "STOPAFTERDOWNLOAD", "SAVESERIALNUMBERS"},
         "APPCOD2P\"UNKNOWN\"FILE0CMP1STORE-1STARTADDRESS-1SIZE0BOOTMODEFLASHIMAGE-1CRC0REBOOT" + GS},
        {"HTAG_ENGINE_STORE",
         Maker<HTAG_ENGINE_STORE>("ENGSTO"),
         {"FILE", "CMP", "CRC", "STORE", "IGNTYP"},
         "ENGSTO2P\"UNKNOWN\"FILE0CMP-1CRC0STORE" + GS},
        {"HTAG_CALIBRATION", Maker<HTAG_CALIBRATION>("VRFCAL"), {}, "VRFCAL" + GS + std::string(7, '\x1E')},
        {"HTAG_DECODE_RESULT",
         Maker<HTAG_DECODE_RESULT>("DECRES"),
         {"CID", "AID", "HOSTACK", "WCHAR", "INDREQ", "SEQNUM", "IMD", "GRT"},
         "DECRES2P0WCHAR" + GS},
        {"HTAG_SYSTEM_INFO",
         Maker<HTAG_SYSTEM_INFO>("SYSINF"),
         {"WG", "FC", "BTM", "IMGX", "IMGY", "IMGD", "MODEL", "SERNUM", "FPNUM", "FREV", "EFAM", "E5MOD", "E5FREV",
          "E5SER"},
         "SYSINF2P" + GS},
        {"HTAG_MENU_COMMAND", Maker<HTAG_MENU_COMMAND>("MNUCMD"), {"CMDRSPREQ", "INDREQ"}, "MNUCMD2P" + GS},
        {"HTAG_ACTIVITY_STATUS",
         Maker<HTAG_ACTIVITY_STATUS>("ACTSTA"),
         {"ACTIVITY", "PROCESSED", "TOTAL", "RFSCAN"},
         "ACTSTA2P0ACTIVITY0PROCESSED0TOTAL" + GS},
        {"HTAG_FILE",
         Maker<HTAG_FILE>("FILSTO"),
         {"FILE", "CMP", "TYPE", "WG"},
         "FILSTO2P\"UNKNOWN\"FILE0CMP9TYPE0WG" + GS},
    };
}

TEST(TagCommands, ParameterTablesInRegistrationOrder)
{
    for (const ClassCase& c : Classes()) {
        auto command = c.make();
        // Must be an ASSERT: the loop below indexes rows by the expected count and would run past
        // a shorter table.
        ASSERT_EQ(command->ParameterCount(), 7 + static_cast<int>(c.ownParameters.size())) << c.className;
        for (size_t i = 0; i < c.ownParameters.size(); ++i)
            EXPECT_EQ(command->Parameter(7 + static_cast<int>(i))->Name, c.ownParameters[i]) << c.className;
        EXPECT_EQ(command->RSPREQ, 0) << c.className;
    }
}

TEST(TagCommands, DefaultSerialisationsByteForByte)
{
    for (const ClassCase& c : Classes()) {
        auto command = c.make();
        HSTRING out(4, true);
        ASSERT_TRUE(command->SerializeWithPayload(&out, false)) << c.className;
        EXPECT_EQ(Bytes(out), c.defaultForm) << c.className;

        // The flag must add the frame and nothing else, so the same expected form serves both
        // checks.
        HSTRING framed(4, true);
        ASSERT_TRUE(command->SerializeWithPayload(&framed, true)) << c.className;
        EXPECT_EQ(Bytes(framed), Framed(c.defaultForm)) << c.className;
    }
}

TEST(TagCommands, DefaultFormsParseBackIntoTheirOwnClass)
{
    for (const ClassCase& c : Classes()) {
        auto command = c.make();
        HSTRING data = Text(Framed(c.defaultForm));
        // A result of 1 means accepted with every name known. The flag has to match the input:
        // true for framed text, false for bare text.
        EXPECT_EQ(command->ParseCommand(&data, true), 1) << c.className;
    }
}

TEST(TagCommands, EveryFieldTakesItsValueFromTheWire)
{
    HTAG_CODE_IMAGE code("FLSSTO", nullptr, nullptr, nullptr);
    // Each parameter that the default form also sends gets a value other than its default, such as
    // 0STORE against 1 and 4096STARTADDRESS against -1. A field the parser skipped would therefore
    // show.
    HSTRING data = Text(Framed("FLSSTO5P\"boot.fmg\"FILE6CMP0STORE4096STARTADDRESS1000SIZE"
                               "1BOOTMODEFLASHIMAGE4660CRC1REBOOT1OVERRIDEAPPTYPE"
                               "1OVERRIDEDEVTYPE1INDICATORS1STOPAFTERDOWNLOAD"
                               "1SAVESERIALNUMBERS" +
                               GS + "image"));
    ASSERT_EQ(code.ParseCommand(&data, true), 1);
    EXPECT_EQ(code.P, 5);
    EXPECT_EQ(Bytes(code.FILE), "boot.fmg");
    EXPECT_EQ(code.CMP, 6);
    EXPECT_EQ(code.STORE, 0);
    EXPECT_EQ(code.STARTADDRESS, 4096);
    EXPECT_EQ(code.SIZE, 1000);
    EXPECT_EQ(code.BOOTMODEFLASHIMAGE, 1);
    EXPECT_EQ(code.CRC, 4660);
    EXPECT_EQ(code.REBOOT, 1);
    EXPECT_EQ(code.OVERRIDEAPPTYPE + code.OVERRIDEDEVTYPE + code.INDICATORS + code.STOPAFTERDOWNLOAD +
                  code.SAVESERIALNUMBERS,
              5);
    // Everything between GS and the end of the frame is payload and goes to Data.
    EXPECT_EQ(Bytes(code.Data), "image");

    // Written back, the flags that were given now go out too.
    HSTRING again(4, true);
    ASSERT_TRUE(code.SerializeWithPayload(&again, true));
    // Holds only because the text above lists its parameters in registration order, which is the
    // order they are written in. Keep that order when adding one.
    EXPECT_EQ(Bytes(again), Bytes(data));

    HTAG_SYSTEM_INFO info("SYSINF", nullptr, nullptr, nullptr);
    // Covers a number near the top of a 32-bit int, a negative one, and a quote inside quoted
    // text. The quote travels as a backslash and its hex code 22, so S\22N is read as S"N.
    HSTRING sys = Text("SYSINF2000000000WG-1BTM640IMGX480IMGY8IMGD\"KM-4\"MODEL\"S\\22N\"SERNUM"
                       "3EFAM" +
                       GS);
    ASSERT_EQ(info.ParseCommand(&sys, false), 1);
    EXPECT_EQ(info.WG, 2000000000);
    EXPECT_EQ(info.IMGX, 640);
    EXPECT_EQ(Bytes(info.MODEL), "KM-4");
    EXPECT_EQ(Bytes(info.SERNUM), "S\"N");
    EXPECT_EQ(info.EFAM, 3);

    // A digit ends a name, so the names with a digit in them are read as an
    // unknown name and a number; the command is still accepted.
    HTAG_SYSTEM_INFO e5("SYSINF", nullptr, nullptr, nullptr);
    HSTRING digits = Text("SYSINF7E5MOD\"x\"E5SER" + GS);
    // "7E5MOD" splits into 7 for a name E and 5 for a name MOD, neither of them registered. The
    // result is 3 instead of 1, and both fields keep their initial values.
    EXPECT_EQ(e5.ParseCommand(&digits, false), 3);
    EXPECT_EQ(e5.E5MOD, 0);
    EXPECT_EQ(e5.E5SER.Length, 0u);
}

TEST(TagCommands, FileTypeOutsideThreeToElevenIsRejected)
{
    // The values just outside either end of the range.
    for (int type : {2, 12}) {
        HTAG_FILE file("FILSTO", nullptr, nullptr, nullptr);
        int row = -1;
        ASSERT_TRUE(file.FindParameter("TYPE", &row));
        HSTRING data = Text("FILSTO" + std::to_string(type) + "TYPE" + GS);
        // A refused value is reported as minus the row of its parameter, which is why the row is
        // looked up first. The field keeps its default of 9.
        EXPECT_EQ(file.ParseCommand(&data, false), -row);
        EXPECT_EQ(file.TYPE, 9);
    }
}

TEST(TagCommands, CalibrationIsReadWithoutAnnouncement)
{
    HTAG_CALIBRATION calibration("VRFCLX", nullptr, nullptr, nullptr);
    EXPECT_FALSE(calibration.Parameter(calibration.PRow)->AlwaysSent);
    // A cell is its column name, a length and that many bytes, and the next cell follows directly.
    // CALDATA's 4 covers 01, 1E, 02 and the blank before DESC. The length is what keeps the 1E
    // inside the value from being taken for the separator between rows.
    std::string table = "DATE 10 2026-12-15TIME 5 21:04CALDATA 4 \x01\x1E\x02 DESC 3 top" + RS + "DATE 10 2026-12-16";
    HSTRING data = Text(Framed("VRFCLX" + GS + table));
    ASSERT_EQ(calibration.ParseCommand(&data, true), 1);
    // P is 2 although the text carries none.
    EXPECT_EQ(calibration.P, 2);
    EXPECT_EQ(Bytes(*calibration.DATE.Get(0)), "2026-12-15");
    EXPECT_EQ(Bytes(*calibration.CALDATA.Get(0)), "\x01\x1E\x02 ");
    EXPECT_EQ(Bytes(*calibration.DESC.Get(0)), "top");
    EXPECT_EQ(Bytes(*calibration.DATE.Get(1)), "2026-12-16");
    // WasSet tells a cell that came from one that did not: the second row brought a DATE but no
    // TIME.
    EXPECT_TRUE(calibration.Table.WasSet(calibration.DATEColumn, 1));
    EXPECT_FALSE(calibration.Table.WasSet(calibration.TIMEColumn, 1));

    // Sent back, the rows that came are written again and the rest stay empty.
    HSTRING out(4, true);
    ASSERT_TRUE(calibration.SerializeWithPayload(&out, false));
    // The table already holds one row separator, so six more make up the seven of the default
    // form.
    EXPECT_EQ(Bytes(out), "VRFCLX" + GS + table + std::string(6, '\x1E'));
}

TEST(TagCommands, DecodeAcknowledgeCarriesTheAnswerParameters)
{
    HTAG_DECODE_RESULT ack("DECACK", nullptr, nullptr, nullptr);
    // The arguments come out as P, RSPREQ, INDREQ and SEQNUM in that order. RSPREQ, INDREQ and
    // SEQNUM are absent from this class's default form, so the call must also mark them for
    // sending: INDREQ goes out even though it is 0. CID, AID and HOSTACK stay out.
    EXPECT_TRUE(ack.PrepareAcknowledge(4, true, 0, 17));
    HSTRING out(4, true);
    ASSERT_TRUE(ack.SerializeWithPayload(&out, false));
    EXPECT_EQ(Bytes(out), "DECACK4P1RSPREQ0WCHAR0INDREQ17SEQNUM" + GS);
}

}  // namespace

/*
 * Checks how CDeviceName reads a base number and revision out of identification text, finds its
 * row in the device data file, survives an archive and yields a runtime class. The data file is
 * loaded by a static call and shared by all names, so a test that looks up rows has to load its
 * own file first. Row lookup ranks rows by how well the ProdID matches, a rule that has its own
 * test without a file. When the class has to be chosen by the user, a scripted chooser answers in
 * place of a window.
 */
#include "device/data/DeviceName.h"

#include <gtest/gtest.h>

#include <QSet>

#include <fstream>
#include <memory>
#include <vector>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/gui/QtText.h"
#include "services/OperationWindows.h"
#include "tests/device/data/SampleProducts.h"
#include "tests/framework/TempDir.h"

namespace {

// A stand-in registered under a device class name, as the device classes register
// themselves; the unnamed namespace keeps it apart from the real class.
class CMatrixRFBaseDevice : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CMatrixRFBaseDevice)
};
ORV_IMPLEMENT_CREATABLE_CLASS(CMatrixRFBaseDevice, CObject)

class DeviceNameTest : public ::testing::Test {
protected:
    // Replaces the data for every CDeviceName, not just for one object; names made earlier keep
    // the row they hold until they look it up again.
    void UseDataFile(const std::string& text)
    {
        const std::string path = m_dir.File("QZDevFil.dat");
        std::ofstream(path, std::ios::binary) << text;
        m_loaded = CDeviceName::LoadDeviceDataFile(path.c_str());
    }

    TempDir m_dir;
    bool m_loaded = false;
};

// The user's answers to the device chooser, row by row (-1 for Cancel), while
// installed.
class ChoosingWindows : public IOperationWindows {
public:
    // The rows are in place before the object is installed, because members are initialised in the
    // order of their declaration and m_previous comes last.
    explicit ChoosingWindows(std::vector<int> rows) : m_rows(std::move(rows)), m_previous(SetOperationWindows(this)) {}
    ~ChoosingWindows() override { SetOperationWindows(m_previous); }
    std::unique_ptr<IStepWindow> CreateStepWindow(int) override { return nullptr; }
    // Once the rows are used up the answer is Cancel and the count stands still, so Asked() never
    // exceeds the number of rows given.
    int ChooseDevice() override { return m_asked < m_rows.size() ? m_rows[m_asked++] : -1; }
    bool ChooseFlashFile(const CString&, const CString&, const char*, CString&) override { return false; }
    size_t Asked() const { return m_asked; }

private:
    std::vector<int> m_rows;
    size_t m_asked = 0;
    IOperationWindows* m_previous;
};

}  // namespace

TEST_F(DeviceNameTest, IdentificationForms)
{
    UseDataFile(kSampleProducts);
    ASSERT_TRUE(m_loaded);
    struct Case {
        const char* text;
        const char* base;
        int revision;
    };
    // The last form is a file name of eight digits: 31111016 gives "3", the infix "120" and
    // "1111", thus 31201111, and its last three digits are revision 16. Either kind of slash ends
    // the folder, and the extension may be in either case.
    const Case cases[] = {
        {"REV_QZQZ00001111-016", "00001111", 16},
        {"QZ00001111-016", "00001111", 16},  // no tag: from the first "QZ"
        {":A00001111-016", "00001111", 16},
        {"/opt/firmware/05370012.hex", "01205370", 12},  // first character, the infix, characters 2 to 5
        {"C:\\FLASH\\31111016.HEX", "31201111", 16},
    };
    for (const Case& c : cases) {
        CDeviceName name(c.text);
        EXPECT_EQ(name.m_BaseNumber, c.base) << c.text;
        EXPECT_EQ(name.m_Revision, c.revision) << c.text;
    }
    // Any other file name becomes the base number as it stands, without folder and extension. It
    // has no revision and matches no row.
    CDeviceName file("/home/user/abc.hex");
    EXPECT_EQ(file.m_BaseNumber, "abc");
    EXPECT_EQ(file.m_Revision, CDeviceName::kNoRevision);
    EXPECT_EQ(file.m_Row, -1);
    EXPECT_EQ(file.m_DeviceID, -1);
}

TEST_F(DeviceNameTest, RowsByBaseNumberAndProdID)
{
    UseDataFile(kSampleProducts);
    CDeviceName name;
    name.m_BaseNumber = "00001111";
    name.m_ProdID = "1234";
    // Rows 0 and 1 share this base number. Row 0 comes first in the file, yet the better ProdID
    // match decides, not the order.
    ASSERT_TRUE(name.FindRow());
    EXPECT_EQ(name.m_Row, 1);  // the exact ProdID wins over the wildcard row
    EXPECT_EQ(name.FindDeviceID(), 11);
    EXPECT_FALSE(name.UsesCts());
    EXPECT_FALSE(name.IsLinear());

    name.m_ProdID = "9999";
    ASSERT_TRUE(name.FindRow());
    EXPECT_EQ(name.m_Row, 0);
    EXPECT_EQ(name.FindDeviceID(), 10);
    EXPECT_TRUE(name.UsesCts());
    EXPECT_TRUE(name.IsLinear());

    name.m_BaseNumber = "00002222";
    name.m_ProdID = "1234";
    ASSERT_TRUE(name.FindRow());
    EXPECT_EQ(name.m_Row, 2);  // "12?4" matches "1234"

    // A device that matches no row has none: it does not keep the last one's
    // CTS flag and class.
    CDeviceName other;
    other.m_BaseNumber = "00001111";
    other.m_ProdID = "9999";
    // Row 0 has both flags set, so the false answers below cannot come from an object that never
    // had a row.
    ASSERT_TRUE(other.FindRow());
    other.m_BaseNumber = "77777777";
    EXPECT_FALSE(other.FindRow());
    EXPECT_EQ(other.m_Row, -1);
    other.m_Row = -1;
    EXPECT_EQ(other.FindDeviceID(), -1);
    EXPECT_FALSE(other.UsesCts());
    EXPECT_FALSE(other.IsLinear());

    // Assignment looks the row up again for the copied identity.
    CDeviceName copy;
    // Declared first and assigned afterwards, so that the assignment operator runs and not the
    // copy constructor.
    copy = name;
    EXPECT_EQ(copy.m_Row, 2);
    EXPECT_EQ(copy.m_DeviceID, 12);
    EXPECT_EQ(copy.GetProdID(), "1234");
}

TEST(DeviceNameProdIDs, MatchRule)
{
    struct Case {
        const char *a, *b;
        int result;
    };
    // 2 means that the texts agree over their whole length, 1 that they agree only as far as the
    // shorter one goes, 0 that a character differs. A "?" stands for one character, so "1?3" fully
    // matches "123" but "?" alone matches "anything" only in part. Outer blanks do not count; case
    // does.
    const Case cases[] = {
        {"1234", "1234", 2}, {"1?3", "123", 2},    {"124", "123", 0}, {"12", "123", 1},
        {" 123 ", "123", 2}, {"?", "anything", 1}, {"", "", 2},       {"IT4600", "it4600", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDeviceName::ProdIDsMatch(c.a, c.b), c.result) << c.a << " / " << c.b;
        EXPECT_EQ(CDeviceName::ProdIDsMatch(c.b, c.a), c.result) << c.b << " / " << c.a;
    }
}

TEST_F(DeviceNameTest, ArchiveKeepsTheIdentityAndFindsTheRowAgain)
{
    UseDataFile(kSampleProducts);
    CDeviceName name("REV_QZQZ00002222-007");
    name.m_ProdID = "1234";
    name.FindRow();
    const std::string path = m_dir.File("name.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive archive(&file, CArchive::store);
        name.Serialize(archive);
        // Closing the archive writes out what it buffers, and the end of this block closes the
        // file, before the bytes are read back.
        archive.Close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The base number as an archive string, three 32-bit integers, the ProdID.
    const std::string expected = std::string("\x08"
                                             "00002222"
                                             "\x07\0\0\0"
                                             "\x02\0\0\0"
                                             "\x0C\0\0\0"
                                             "\x04"
                                             "1234",
                                             26);
    // The integers are revision 7, row 2 and device ID 12, low byte first. The length is given
    // because the text holds zero bytes: 1 + 8 + 12 + 1 + 4 = 26. The literals are split after
    // each length byte, as a hex escape would otherwise swallow the digits that follow.
    EXPECT_EQ(bytes, expected);

    CDeviceName loaded;
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    loaded.Serialize(archive);
    EXPECT_EQ(loaded.m_BaseNumber, "00002222");
    EXPECT_EQ(loaded.m_Revision, 7);
    EXPECT_EQ(loaded.m_Row, 2);
    EXPECT_EQ(loaded.m_DeviceID, 12);
}

TEST_F(DeviceNameTest, DeviceClassByNameOrByTheUsersChoice)
{
    UseDataFile(kSampleProducts);
    CDeviceName radio("REV_QZQZ00004444-001");
    const CRuntimeClass* rc = radio.GetDeviceClass();
    ASSERT_NE(rc, nullptr);
    EXPECT_STREQ(rc->m_lpszClassName, "CMatrixRFBaseDevice");

    // A class outside the seven asks for the product; Cancel gives null.
    CDeviceName unknown("REV_QZQZ00003333-001");
    // The row is found, so it is the class named in it, not a failed lookup, that leads to the
    // question.
    ASSERT_EQ(unknown.m_Row, 3);
    ChoosingWindows user({-1, 4});
    EXPECT_EQ(unknown.GetDeviceClass(), nullptr);
    EXPECT_EQ(user.Asked(), 1u);

    // Choosing the radio base (row 4) makes it this device's identity and class.
    rc = unknown.GetDeviceClass();
    // A cancelled choice is not remembered: the second call asks again.
    EXPECT_EQ(user.Asked(), 2u);
    ASSERT_NE(rc, nullptr);
    EXPECT_STREQ(rc->m_lpszClassName, "CMatrixRFBaseDevice");
    // The chosen row replaces the whole identity. The old revision 1 goes too, since it belonged
    // to the product that was identified before.
    EXPECT_EQ(unknown.m_Row, 4);
    EXPECT_EQ(unknown.m_DeviceID, 14);
    EXPECT_EQ(unknown.m_BaseNumber, "00004444");
    EXPECT_EQ(unknown.m_Revision, CDeviceName::kNoRevision);
    EXPECT_EQ(unknown.GetProdID(), "?");
}

TEST_F(DeviceNameTest, ShippedDataFileKnowsTheSimulatorsProducts)
{
    const std::string path = ORV_SOURCE_DIR "/data/QZDevFil.dat";
    ASSERT_TRUE(CDeviceName::LoadDeviceDataFile(path.c_str()));
    const char* known[] = {"CImageDevice",       "CDevice",       "CRFScannerDevice",   "CRFBaseDevice",
                           "CKestrelMaskDevice", "CMatrixDevice", "CMatrixRFBaseDevice"};
    QSet<QString> classes;
    for (int row = 0; row < DeviceDataFile().GetRowCount(); ++row) {
        CString value;
        ASSERT_TRUE(DeviceDataFile().GetField(row, "Runtime Class", value));
        EXPECT_TRUE(std::find_if(std::begin(known), std::end(known), [&](const char* k) { return value == k; }) !=
                    std::end(known))
            << value;
        classes.insert(ToQString(value));
    }
    // The loop above lets no other class in; this one asks that these five are really present. The
    // remaining two known names may be missing from the file.
    for (const char* kind : {"CDevice", "CImageDevice", "CMatrixDevice", "CRFScannerDevice", "CRFBaseDevice"})
        EXPECT_TRUE(classes.contains(kind)) << kind;

    // The corded scanner and the matrix imager of the simulator's profiles.
    CDeviceName corded("REV_QZQZ31205370-012");
    EXPECT_EQ(corded.m_DeviceID, 1);
    EXPECT_TRUE(corded.IsLinear());
    CDeviceName matrix;
    matrix.m_ProdID = "IT4600";
    // The ProdID is set beforehand because parsing also looks up the row, as the device ID checked
    // next shows without a call to FindRow.
    matrix.ParseIdentification("REV_QZQZ40101150-003");
    EXPECT_EQ(matrix.m_DeviceID, 5);
    EXPECT_EQ(matrix.m_Revision, 3);
    EXPECT_FALSE(matrix.IsLinear());
}

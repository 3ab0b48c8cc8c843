// File > Save and File > Save As of images that came from the device: the
// received bytes unchanged, and every conversion the Save As list offers,
// checked by libtiff's tiffinfo, ImageMagick and Python's zlib.
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <functional>

#include "imaging/Tdx.h"
#include "resources/ResourceIds.h"
#include "tests/framework/FileSizeLimit.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/documents/ImageDocFixture.h"

using namespace imagedoctest;
using namespace imagetest;
using orv::res::ID_FILE_SAVE;
using orv::res::ID_FILE_SAVE_AS;

namespace {

// Drives the save commands on documents built by DeviceImage or Document and then judges the
// result from both sides: the file on disk and the state the document keeps. Type or CancelNext
// sets the next prompt's answer and so comes before Command, after which m_requests shows what the
// prompt offered and m_boxes what the user was told. Successful conversions are checked with
// decoders, while the failure tests compare bytes, names and formats taken before the command. The
// width is no multiple of 8, so packed binary rows need padding: 37 pixels take 5 bytes.
constexpr int kWidth = 37, kHeight = 21;

// Copies the bytes out, so a value taken before a command still holds the old data after the
// document has replaced its buffer.
Bytes Contents(const HSTRING* s) { return Bytes(s->Buffer, s->Buffer + s->Length); }

// Takes the length from the string itself, so the text needs no terminating zero.
std::string Text(const HSTRING* s) { return std::string(reinterpret_cast<const char*>(s->Buffer), s->Length); }

// The order matters: filter indexes count from 1 in this list, so entry 4 is the grayscale TIFF
// and entry 10 is All Files. The index passed to Type and the filterIndex of a request both refer
// to it.
const std::vector<std::string> kConversionList = {
    "JPEG File Interchange Format (*.JPG)|*.JPG",
    "Windows Bitmaps (*.BMP)|*.BMP",
    "TDX File Format (*.TDX)|*.TDX",
    "Tagged Image File Format - Grayscale Image (*.TIF)|*.TIF",
    "Tagged Image File Format - Binary Image (*.TIF)|*.TIF",
    "Tagged Image File Format - Compressed Binary Image (*.TIF)|*.TIF",
    "Raw File Format - Grayscale Image (*.BIN)|*.BIN",
    "Raw File Format - Binary Image (*.BIN)|*.BIN",
    "Raw File Format - Huffman Image (*.BIN)|*.BIN",
    "All Files (*.*)|*.*",
};

// Gives each test a fresh gray picture that the coders accept, and the checks that need outside
// tools. The tests change no shared picture, so they can run in any order.
class DeviceImageSave : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        m_picture = Gradient(kWidth, kHeight);
        m_picture[0] = m_picture[1] = 0;  // run-length coding needs no lone white pixel first
    }

    // paddedWidth: the file declares its rows padded to whole bytes (Group 4).
    void ExpectMagickPixels(const std::string& path, const Bytes& expected, double tolerance = 0,
                            bool paddedWidth = false)
    {
        // Without ImageMagick the pixel comparison is left out and the remaining checks of the
        // test still run.
        if (!HaveTool("convert")) return;
        int width = 0, height = 0;
        Bytes pixels;
        ASSERT_TRUE(MagickPixels(path, &width, &height, &pixels)) << path;
        // With paddedWidth the 37 pixels become (37 + 7) / 8 * 8 = 40. The assertion also guards
        // the loop below, which indexes pixels by the file's own width.
        ASSERT_EQ(width, paddedWidth ? (kWidth + 7) / 8 * 8 : kWidth);
        ASSERT_EQ(height, kHeight);
        // Sums the gray differences over the 37 real columns only, so padding at the end of a row
        // never counts. Each buffer has its own row length: in a padded file row 1 starts at 40,
        // in the expected picture at 37.
        double difference = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                difference += std::abs(int(pixels[size_t(y) * width + x]) - int(expected[size_t(y) * kWidth + x]));
        // The tolerance is the mean difference per pixel. Zero demands an exact match; 6.0 allows
        // a total of 6 * 777 = 4662 gray levels over the picture.
        EXPECT_LE(difference / double(expected.size()), tolerance) << path;
    }

    std::string TiffInfo(const std::string& path)
    {
        if (!HaveTool("tiffinfo")) return "";
        // The quotes keep a path with a space, such as "CONVERTED 4.TIF", one argument.
        const CommandResult r = RunCommand("tiffinfo '" + path + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }

    Bytes m_picture;
};

// Runs Save over several device formats and compares the file with the bytes the document held
// before the command, so any recoding on the way would show.
TEST_F(DeviceImageSave, SaveWritesTheReceivedBytesUnchanged)
{
    for (int format : {0, 3, 5, 6, 8, 9}) {
        SCOPED_TRACE(format);
        // Requests add up over the passes; clearing them lets the size check below count this pass
        // alone.
        m_requests.clear();
        CDibDoc* document = DeviceImage(format, m_picture, kWidth, kHeight);
        const Bytes received = Contents(document->m_pRawFileData.get());
        // Drops the leading dot, because the prompt's default extension and the filter texts are
        // built without it.
        const std::string extension = std::string(DeviceFormatExtension(format)).substr(1);
        const std::string name = "shot " + std::to_string(format);
        Type(InFolder(name));  // no extension: the dialog gives the format's own
        ASSERT_TRUE(Command(document, ID_FILE_SAVE));

        ASSERT_EQ(m_requests.size(), 1u);
        const DialogRequest& asked = m_requests[0];
        EXPECT_FALSE(asked.open);
        // No overwrite flag here: the prompt itself is not asked to confirm a replacement.
        EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST);
        EXPECT_EQ(asked.defaultExt, extension);
        EXPECT_EQ(asked.filters, (std::vector<std::string>{std::string(DeviceFormatName(format)) + " (*." + extension +
                                                               ")|*." + extension,
                                                           "All Files (*.*)|*.*"}));

        // Only the file name is in capitals.
        const std::string saved = InFolder("SHOT " + std::to_string(format) + "." + extension);
        EXPECT_EQ(ReadFile(saved), received);
        // On a file system that tells case apart, this shows that nothing was also written under
        // the name as typed.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(InFolder(name + "." + extension))));
        EXPECT_EQ(std::string(document->GetPathName()), saved);
        EXPECT_EQ(std::string(document->GetTitle()), "SHOT " + std::to_string(format) + "." + extension);
        EXPECT_EQ(std::string(ImageDirSetting()), Folder() + "/");
        EXPECT_FALSE(document->IsModified());
        // Each pass adds a document and none is closed, so the newest one has to be last in the
        // template's list.
        EXPECT_EQ(Bitmaps()->GetDocuments().back().get(), document);  // the window stays
    }
}

// Takes one gray TIFF document through all ten entries in turn. Since it keeps the message it came
// in, each conversion can be held to the original picture, and the loss of an earlier JPEG save
// must not reach the later files.
TEST_F(DeviceImageSave, SaveAsConvertsIntoEveryListedFormat)
{
    CDibDoc* document = DeviceImage(3, m_picture, kWidth, kHeight);
    const std::string message = Text(document->m_pRawMessage.get());
    const Bytes binary = Binarized(m_picture);

    // index is the entry's place in the list, counted from 1, extension is what the saved name
    // must end in, and code selects the format name the document must carry afterwards. check
    // examines the finished file.
    struct Target {
        int index;
        const char* extension;
        int code;
        std::function<void(const std::string& path)> check;
    };
    // The lambdas hold references to m_picture's fixture and to binary, so both must outlive the
    // loop that calls them.
    const Target targets[] = {
        {1, ".JPG", 6, [&](const std::string& p) { ExpectMagickPixels(p, m_picture, 6.0); }},
        {2, ".BMP", 8, [&](const std::string& p) { ExpectMagickPixels(p, m_picture); }},
        {3, ".TDX", 0,
         [&](const std::string& p) {
             const Bytes file = ReadFile(p);
             // An assertion inside a lambda leaves only that lambda; the loop goes on with its
             // other checks.
             ASSERT_GT(file.size(), 8u);
             // The file begins with width and height as four decimal digits each, here 0037 and
             // 0021.
             EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "00370021");
             CTdx back(file.data(), UINT(file.size()), 0, 0, FALSE);
             Bytes gray(m_picture.size());
             back.GetGrayPixels(gray.data());
             EXPECT_EQ(gray, m_picture);
         }},
        {4, ".TIF", 3,
         [&](const std::string& p) {
             EXPECT_NE(TiffInfo(p).find("Bits/Sample: 8"), std::string::npos);
             ExpectMagickPixels(p, m_picture);
         }},
        {5, ".TIF", 1,
         [&](const std::string& p) {
             const std::string info = TiffInfo(p);
             EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
             // Entries 5 and 6 both hold one bit per sample; the missing CCITT scheme is what
             // tells this one from the compressed entry.
             EXPECT_EQ(info.find("CCITT"), std::string::npos) << info;
             ExpectMagickPixels(p, binary);
         }},
        {6, ".TIF", 2,
         [&](const std::string& p) {
             const std::string info = TiffInfo(p);
             // TiffInfo gives an empty text when the tool is not installed, and that is accepted
             // here.
             EXPECT_TRUE(info.empty() || info.find("CCITT Group 4") != std::string::npos) << info;
             ExpectMagickPixels(p, binary, 0, true);
         }},
        {7, ".BIN", 5, [&](const std::string& p) { EXPECT_EQ(ReadFile(p), m_picture); }},
        {8, ".BIN", 4,
         [&](const std::string& p) {
             const Bytes file = ReadFile(p);
             // Rows are packed to whole bytes with no header: 5 bytes * 21 rows = 105.
             ASSERT_EQ(file.size(), size_t((kWidth + 7) / 8 * kHeight));
             HIMAGE back;
             back.Pixels.Copy(file.data(), unsigned(file.size()));
             back.F = 4;
             // The bare rows do not say how wide the picture is, so the size must be supplied
             // before Decode. Without it the 3 padding bits of each row could not be told from
             // pixels.
             back.OutputWidth = kWidth;
             back.OutputHeight = kHeight;
             ASSERT_TRUE(back.Decode());
             EXPECT_EQ(Bytes(back.Pixels.Buffer, back.Pixels.Buffer + back.Pixels.Length), binary);
         }},
        {9, ".BIN", 9,
         [&](const std::string& p) {
             if (!HaveTool("python3")) return;
             const std::string out = p + ".inflated";
             // Python's zlib inflates the file independently of the program's own decoder. The
             // result goes to a second file, since the saved one is compared with the document's
             // bytes later.
             const CommandResult r = RunCommand(
                 "python3 -c 'import sys, zlib; open(sys.argv[2], \"wb\").write(zlib.decompress(open(sys.argv[1], "
                 "\"rb\").read()))' '" +
                 p + "' '" + out + "'");
             ASSERT_EQ(r.status, 0) << r.output;
             EXPECT_EQ(ReadFile(out), m_picture);
         }},
        // All Files keeps the image's own encoding, and its extension.
        {10, ".TIF", 3, [&](const std::string& p) { ExpectMagickPixels(p, m_picture); }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.index);
        m_requests.clear();
        const std::string name = "converted " + std::to_string(t.index);
        Type(InFolder(name), t.index);
        ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].filters, kConversionList);
        EXPECT_EQ(m_requests[0].flags, OFN_PATHMUSTEXIST);
        EXPECT_EQ(m_requests[0].defaultExt, "");
        // Stays 4 in every pass, even after the document has been saved as JPEG or BMP: the
        // preselected entry does not follow the last conversion.
        EXPECT_EQ(m_requests[0].filterIndex, 4);  // a gray TIFF's own entry

        const std::string saved = InFolder("CONVERTED " + std::to_string(t.index) + t.extension);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
        t.check(saved);
        // After a successful save the document holds the converted bytes and the new format's
        // name, not those it arrived with.
        EXPECT_EQ(ReadFile(saved), Contents(document->m_pRawFileData.get()));
        EXPECT_EQ(Text(document->m_pRawFormatName.get()), std::string(DeviceFormatName(t.code)));
        EXPECT_EQ(std::string(document->GetPathName()), saved);
        // The window shows the same picture, and the next conversion starts
        // again from the command the image came in.
        EXPECT_EQ(GrayOf(document->GetDib()), m_picture);
        // The message must survive unchanged, because later passes convert from it.
        EXPECT_EQ(Text(document->m_pRawMessage.get()), message);
        ASSERT_EQ(Bitmaps()->GetDocuments().size(), 1u);
    }
}

// Starts from a JPEG image, so a TDX default in the second prompt can only come from the Save As
// before it. Save still asks for a name, but now offers the new format.
TEST_F(DeviceImageSave, AfterSavingAsTdxSaveWritesTheTdxBytes)
{
    CDibDoc* document = DeviceImage(6, m_picture, kWidth, kHeight);
    Type(InFolder("tdx copy"), 3);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    const Bytes tdx = ReadFile(InFolder("TDX COPY.TDX"));
    ASSERT_EQ(std::string(tdx.begin(), tdx.begin() + 8), "00370021");

    Type(InFolder("again"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE));
    EXPECT_EQ(m_requests.back().defaultExt, "TDX");
    EXPECT_EQ(m_requests.back().filters.front(), "TDX File Format (*.TDX)|*.TDX");
    EXPECT_EQ(ReadFile(InFolder("AGAIN.TDX")), tdx);
}

TEST_F(DeviceImageSave, TheListStartsAtTheImagesOwnFormatAndCancelChangesNothing)
{
    // Pairs of format code and expected list entry. Codes 4 and 7 share entry 8, the raw binary
    // image. Code 2 is absent because it gets a shorter list, tested on its own below.
    const std::pair<int, int> firstEntry[] = {{0, 3}, {1, 5}, {3, 4}, {4, 8}, {5, 7}, {6, 1}, {7, 8}, {8, 2}, {9, 9}};
    for (const auto& [format, index] : firstEntry) {
        SCOPED_TRACE(format);
        m_requests.clear();
        CDibDoc* document = DeviceImage(format, m_picture, kWidth, kHeight);
        const Bytes bytes = Contents(document->m_pRawFileData.get());
        const CString title = document->GetTitle();
        CancelNext();
        // Command reports true after a cancel as well, so it says nothing about whether a file was
        // saved; the comparisons below do.
        ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].filterIndex, index);
        EXPECT_EQ(m_requests[0].filters.size(), kConversionList.size());
        EXPECT_EQ(Contents(document->m_pRawFileData.get()), bytes);
        EXPECT_EQ(document->GetTitle(), title);
    }
    // Checked once after all passes: no cancelled prompt left a file behind or stored its folder
    // in the settings.
    EXPECT_TRUE(QDir(QString::fromStdString(Folder())).isEmpty());
    EXPECT_TRUE(ImageDirSetting().IsEmpty());
}

TEST_F(DeviceImageSave, CompressedBinaryTiffIsOnlySavedInItsOwnFormat)
{
    // The picture is reduced to two levels first, as this format stores binary images.
    CDibDoc* document = DeviceImage(2, Binarized(m_picture), kWidth, kHeight);
    const Bytes received = Contents(document->m_pRawFileData.get());
    Type(InFolder("g4"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ASSERT_EQ(m_requests.size(), 1u);
    // Only the image's own format and All Files are offered, so no conversion can be chosen and
    // the received bytes go out as they are.
    EXPECT_EQ(m_requests[0].filters,
              (std::vector<std::string>{"Tagged Image File Format (*.TIF)|*.TIF", "All Files (*.*)|*.*"}));
    EXPECT_EQ(ReadFile(InFolder("G4.TIF")), received);
}

// The chosen entry decides the contents and the typed name decides the extension, so a bitmap can
// end up in ODD.TIF.
TEST_F(DeviceImageSave, ATypedExtensionStaysWhateverTheEntry)
{
    CDibDoc* document = DeviceImage(5, m_picture, kWidth, kHeight);
    Type(InFolder("odd.tif"), 2);  // the bitmap entry
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    const Bytes file = ReadFile(InFolder("ODD.TIF"));
    ASSERT_GT(file.size(), 2u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Text(document->m_pRawFormatName.get()), "Windows Bitmaps");
    EXPECT_EQ(std::string(document->GetTitle()), "ODD.TIF");
}

TEST_F(DeviceImageSave, AFailedConversionWritesNothingAndKeepsTheData)
{
    // A JPEG command whose data do not decode.
    HIMAGE sent(m_picture.data(), kWidth, kHeight);
    ASSERT_TRUE(sent.Encode(6));
    // Cuts the coded data to 40 bytes after a good Encode and before Ship, so the command itself
    // carries the incomplete image.
    sent.Pixels.Length = 40;
    HIMAGE received;
    HSTRING message(0, true);
    Ship(sent, received, message);
    // The document gets the intact pixels for display, so the failure can only come from
    // converting the coded data.
    HSTRING pixels(m_picture.data(), unsigned(m_picture.size()), true, false, false);
    CDibDoc* document = Document(received.Pixels, 6, message, pixels, kWidth, kHeight);
    const Bytes bytes = Contents(document->m_pRawFileData.get());
    const CString title = document->GetTitle();

    Type(InFolder("broken"), 2);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{"Unable to convert the image to the Windows Bitmaps."}));
    EXPECT_TRUE(QDir(QString::fromStdString(Folder())).isEmpty());
    EXPECT_EQ(Contents(document->m_pRawFileData.get()), bytes);
    EXPECT_EQ(Text(document->m_pRawFormatName.get()), "JPEG File Interchange Format");
    EXPECT_EQ(document->GetTitle(), title);
}

// The JPEG converts to a bitmap without trouble and only the write fails. The document must
// therefore not take over the new bytes, name or path until the file has been written.
TEST_F(DeviceImageSave, AFailedWriteKeepsTheDataTheFormatAndTheWindow)
{
    CDibDoc* document = DeviceImage(6, m_picture, kWidth, kHeight);
    const Bytes bytes = Contents(document->m_pRawFileData.get());
    const CString path = document->GetPathName();
    // The folder does not exist. The message below also shows that capitals apply to the file name
    // and not to the folder.
    Type(InFolder("missing folder/shot"), 2);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<CString>{CString("Unable to save ") + InFolder("missing folder/SHOT.BMP").c_str() +
                                   ".\r\nNo such file or directory."});
    EXPECT_EQ(Contents(document->m_pRawFileData.get()), bytes);
    EXPECT_EQ(Text(document->m_pRawFormatName.get()), "JPEG File Interchange Format");
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(Bitmaps()->GetDocuments().size(), 1u);
}

// The prompt sees the name as typed, clash.bmp, while the file is written as CLASH.BMP. The
// program has to ask about that second name itself, and No must leave the old file, the typed name
// and the document's path alone.
TEST_F(DeviceImageSave, AnotherFileOfTheCapitalNameIsReplacedOnlyWhenTheUserSaysSo)
{
    CDibDoc* document = DeviceImage(8, m_picture, kWidth, kHeight);
    const std::string existing = InFolder("CLASH.BMP");
    WriteFile(existing, {'o', 'l', 'd'});

    m_boxes.Answer(IDNO);
    Type(InFolder("clash.bmp"), 2);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ASSERT_EQ(m_boxes.Texts(),
              (std::vector<CString>{CString(existing.c_str()) + " already exists.\r\nDo you want to replace it?"}));
    EXPECT_EQ(ReadFile(existing), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(InFolder("clash.bmp"))));
    EXPECT_NE(std::string(document->GetPathName()), existing);

    m_boxes.Answer(IDYES);
    Type(InFolder("clash.bmp"), 2);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(ReadFile(existing), Contents(document->m_pRawFileData.get()));
    EXPECT_EQ(std::string(document->GetPathName()), existing);

    // The name chosen as it is needs no question: the dialog asked none either.
    const size_t boxes = m_boxes.Texts().size();
    Type(existing, 2);
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(DeviceImageSave, ASaveAsThatDoesNotFitLeavesTheOldFileWhole)
{
    // Noise: every conversion below is larger than the room left.
    const int width = 200, height = 100;
    CDibDoc* document = DeviceImage(3, Noise(width, height, 7), width, height);
    const CString path = document->GetPathName();
    // Longer than the limit set below, so this file must be written before the limit is in force.
    const Bytes old(30000, 'o');
    for (const auto& [index, name] :
         std::vector<std::pair<int, std::string>>{{1, "SHOT.JPG"}, {2, "SHOT.BMP"}, {4, "SHOT.TIF"}}) {
        SCOPED_TRACE(name);
        const std::string existing = InFolder(name);
        WriteFile(existing, old);
        Type(existing, index);
        {
            // The limit lasts only for this block. Reading the result and writing the next
            // 30000-byte file must happen outside it.
            FileSizeLimit full(8192);
            if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
            ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
        }
        EXPECT_EQ(m_boxes.Texts().back(), CString("Unable to save ") + existing.c_str() + ".\r\nFile too large.");
        // Content and length must both match: a save that wrote straight into the old file would
        // have cut or overwritten it.
        EXPECT_TRUE(ReadFile(existing) == old);
        EXPECT_EQ(document->GetPathName(), path);
        EXPECT_EQ(Text(document->m_pRawFormatName.get()), "Tagged Image File Format");
    }
    // The names start with a dot, so QDir::Hidden is needed for leftover temporary files to be
    // listed at all.
    EXPECT_TRUE(
        QDir(QString::fromStdString(Folder())).entryList({".orv-save-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

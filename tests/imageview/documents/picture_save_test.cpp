// Saving pictures that are not device images (opened, pasted or rendered) and
// TDX documents: BMP or TDX by the name's extension, through the program's
// own file prompt, and the window of the saved file in place of the old one.
#include <QFileInfo>

#include "framework/CFile.h"
#include "imageview/ImgView.h"
#include "imaging/Tdx.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imageview/documents/ImageDocFixture.h"

using namespace imagedoctest;
using namespace imagetest;
using orv::res::ID_FILE_SAVE;
using orv::res::ID_FILE_SAVE_AS;

namespace {

constexpr int kWidth = 29, kHeight = 17;

class PictureSave : public ImageDocFixture {
protected:
    void SetUp() override
    {
        ImageDocFixture::SetUp();
        m_picture = Gradient(kWidth, kHeight);
    }

    void ExpectBmpOf(const std::string& path, const Bytes& gray)
    {
        const Bytes file = ReadFile(path);
        ASSERT_GT(file.size(), 54u) << path;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        if (!HaveTool("convert")) return;
        int width = 0, height = 0;
        Bytes pixels;
        ASSERT_TRUE(MagickPixels(path, &width, &height, &pixels));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(pixels, gray);
    }

    void ExpectTdxOf(const std::string& path, const Bytes& gray)
    {
        const Bytes file = ReadFile(path);
        ASSERT_GT(file.size(), 8u) << path;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "00290017");
        CTdx back(file.data(), UINT(file.size()), 0, 0, FALSE);
        EXPECT_EQ(GrayOf(&back), gray);
    }

    // A TDX file of the test picture, opened through the application; trailing
    // bytes after the codes, as a file from elsewhere may carry.
    CTdxDoc* OpenTdx(const std::string& name, const Bytes& trailing = {})
    {
        CTdx tdx;
        EXPECT_TRUE(tdx.CreateGray(CSize(kWidth, kHeight)));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const BYTE v = m_picture[size_t(y) * kWidth + x];
                tdx.SetPixel(CPoint(x, y), RGB(v, v, v));
            }
        const std::string path = InFolder(name);
        {
            CFile file;
            EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
            EXPECT_TRUE(tdx.Write(&file));
            if (!trailing.empty()) file.Write(trailing.data(), UINT(trailing.size()));
        }
        return dynamic_cast<CTdxDoc*>(App().OpenDocumentFile(path.c_str()));
    }

    Bytes m_picture;
};

TEST_F(PictureSave, SaveAsGoesThroughTheProgramsPromptAndWritesABitmap)
{
    CDibDoc* document = Picture(m_picture, kWidth, kHeight);
    Type(InFolder("pic.jpg"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));

    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    EXPECT_EQ(m_requests[0].filters,
              (std::vector<std::string>{"Bitmap Files (*.bmp)|*.bmp", "Compressed Images (*.tdx)|*.tdx",
                                        "Text File(*.txt)|*.txt", "All Files (*.*)|*.*"}));
    // Neither BMP nor TDX: a bitmap under the name with ".BMP" added.
    const std::string saved = InFolder("PIC.JPG.BMP");
    ExpectBmpOf(saved, m_picture);
    EXPECT_EQ(std::string(document->GetPathName()), saved);
    EXPECT_EQ(std::string(document->GetTitle()), "PIC.JPG.BMP");
    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{saved});

    Type(InFolder("plain.Bmp"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ExpectBmpOf(InFolder("PLAIN.BMP"), m_picture);
    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{InFolder("PLAIN.BMP")});
}

TEST_F(PictureSave, SaveAsTdxReplacesTheWindowWithTheTdxFilesWindow)
{
    CDibDoc* document = Picture(m_picture, kWidth, kHeight);
    Type(InFolder("gray.tdx"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    const std::string saved = InFolder("GRAY.TDX");
    ExpectTdxOf(saved, m_picture);
    EXPECT_TRUE(Bitmaps()->GetDocuments().empty());
    ASSERT_EQ(Paths(Tdxs()), std::vector<std::string>{saved});
    auto* tdx = dynamic_cast<CTdxDoc*>(Tdxs()->GetFirstDocument());
    ASSERT_NE(tdx, nullptr);
    EXPECT_EQ(GrayOf(tdx->GetDib()), m_picture);
    EXPECT_NE(dynamic_cast<CImgView*>(tdx->GetFirstView()), nullptr);

    // A name typed without extension while the TDX type is chosen gets it.
    Type(InFolder("typed"), 2);
    ASSERT_TRUE(Command(tdx, ID_FILE_SAVE_AS));
    ExpectTdxOf(InFolder("TYPED.TDX"), m_picture);
    EXPECT_EQ(App().GetProfileInt("Settings", "LastExt", 0), 2);
}

TEST_F(PictureSave, SaveOfAPictureWithoutAFileAsksForOneAndThenWritesInPlace)
{
    CDibDoc* document = Picture(m_picture, kWidth, kHeight);
    const CString temporary = document->GetPathName();
    Type(InFolder("pasted.bmp"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(ToQString(temporary)));
    const std::string saved = InFolder("PASTED.BMP");
    ExpectBmpOf(saved, m_picture);

    // Now that it has a file, Save writes there without asking.
    WriteFile(saved, {'x'});
    ASSERT_TRUE(Command(document, ID_FILE_SAVE));
    EXPECT_EQ(m_requests.size(), 1u);
    ExpectBmpOf(saved, m_picture);
}

TEST_F(PictureSave, TdxSaveAsWritesTdxOrABitmap)
{
    CTdxDoc* document = OpenTdx("start.tdx");
    ASSERT_NE(document, nullptr);

    // Any name but BMP: TDX, ".TDX" added unless it ends in TDX; the window stays.
    Type(InFolder("again.jpg"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ExpectTdxOf(InFolder("AGAIN.JPG.TDX"), m_picture);
    Type(InFolder("Renamed.Tdx"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ExpectTdxOf(InFolder("RENAMED.TDX"), m_picture);
    EXPECT_EQ(std::string(document->GetTitle()), "RENAMED.TDX");
    EXPECT_EQ(Paths(Tdxs()), std::vector<std::string>{InFolder("RENAMED.TDX")});

    // BMP: a bitmap of the same pixels, whose window takes the TDX window's place.
    Type(InFolder("copy.bmp"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    ExpectBmpOf(InFolder("COPY.BMP"), m_picture);
    EXPECT_TRUE(Tdxs()->GetDocuments().empty());
    EXPECT_EQ(Paths(Bitmaps()), std::vector<std::string>{InFolder("COPY.BMP")});
}

TEST_F(PictureSave, AnOpenedAndShownTdxFileIsSavedBackByteForByte)
{
    // Trailing bytes that coding the pixels anew would not write.
    const std::string path = InFolder("kept.tdx");
    CTdxDoc* document = OpenTdx("kept.tdx", {0x88, 0x88, 0x88});
    ASSERT_NE(document, nullptr);
    const Bytes original = ReadFile(path);
    document->GetFirstView()->grab();  // shown once
    WriteFile(path, {'x'});
    ASSERT_TRUE(Command(document, ID_FILE_SAVE));
    EXPECT_TRUE(m_requests.empty());
    EXPECT_EQ(ReadFile(path), original);
}

// A picture whose file stops half-way, as on a full disk.
class HalfWrittenDib : public CDib {
public:
    BOOL Write(CFile* file) override
    {
        file->Write("BM half", 7);
        return FALSE;
    }
};

TEST_F(PictureSave, ASaveThatFailsLeavesTheOldFileAndTheWindow)
{
    const std::string path = InFolder("OLD.BMP");
    WriteFile(path, {'o', 'l', 'd'});
    CDibDoc* document = Picture(m_picture, kWidth, kHeight);
    auto* failing = new HalfWrittenDib;
    ASSERT_TRUE(failing->CreateFromPixels(m_picture.data(), kWidth, kHeight, FALSE, FALSE));
    document->SetDib(failing);
    const CString before = document->GetPathName();

    Type(InFolder("old.bmp"));
    m_boxes.Answer(IDYES);  // replace the file of the capital name
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(QDir(QString::fromStdString(Folder())).entryList(QDir::Files | QDir::Hidden), QStringList{"OLD.BMP"});
    EXPECT_EQ(document->GetPathName(), before);
    EXPECT_EQ(Bitmaps()->GetDocuments().size(), 1u);

    // A folder that is not there.
    Type(InFolder("gone/x.bmp"));
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(m_boxes.Texts().back(),
              CString("Unable to save ") + InFolder("gone/X.BMP").c_str() + ".\r\nNo such file or directory.");
    EXPECT_EQ(document->GetPathName(), before);
    EXPECT_EQ(Bitmaps()->GetDocuments().size(), 1u);
}

TEST_F(PictureSave, CancelLeavesEverythingAsItWas)
{
    CDibDoc* document = Picture(m_picture, kWidth, kHeight);
    const CString path = document->GetPathName();
    CancelNext();
    ASSERT_TRUE(Command(document, ID_FILE_SAVE_AS));
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_TRUE(QDir(QString::fromStdString(Folder())).isEmpty());
    EXPECT_EQ(Bitmaps()->GetDocuments().size(), 1u);
}

}  // namespace

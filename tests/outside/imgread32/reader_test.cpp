// The decoder library as the program binds it: dlopen by path, the three
// entry points by name, nothing else exported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/imgread32/ImgRead32.h"
#include "tests/outside/imgread32/SymbolPictures.h"

namespace {

class Decoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(ORV_BINARY_DIR "/libimgread32.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        decode = reinterpret_cast<QzDecodeFn>(dlsym(library, "qzDecode"));
        decodeTime = reinterpret_cast<QzGetDecodeTimeFn>(dlsym(library, "qzGetDecodeTime"));
        revision = reinterpret_cast<QzGetDecoderRevStringFn>(dlsym(library, "qzGetDecoderRevString"));
        ASSERT_TRUE(decode && decodeTime && revision);
    }
    void TearDown() override
    {
        if (library) dlclose(library);
    }

    // The text of a picture, handed over as the image document does.
    std::string Decode(const symboltest::Picture& p, int* count = nullptr)
    {
        std::vector<unsigned char> block(p.pixels.size() + 2000, 0);
        std::copy(p.pixels.begin(), p.pixels.end(), block.begin() + 1000);
        char result[kQzResultBytes] = {};
        const int n = decode(p.width, p.height, block.data() + 1000, 8, result);
        if (count) *count = n;
        EXPECT_GE(n, 0);
        EXPECT_LT(n, kQzResultBytes);
        EXPECT_EQ(result[n], '\0');
        return std::string(result, size_t(n));
    }

    void* library = nullptr;
    QzDecodeFn decode = nullptr;
    QzGetDecodeTimeFn decodeTime = nullptr;
    QzGetDecoderRevStringFn revision = nullptr;
};

TEST_F(Decoder, SymbolsDecodeToTheirText)
{
    struct Case {
        ZXing::BarcodeFormat format;
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {ZXing::BarcodeFormat::QRCode, "Orvane QR 0123456789 https://example.org/?a=1&b=2", 240, 240},
        {ZXing::BarcodeFormat::Code128, "CODE128-test 42", 400, 80},
        {ZXing::BarcodeFormat::DataMatrix, "matrix text", 160, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(symboltest::Draw(c.format, c.text, c.width, c.height)), c.text);
    }
}

// Letters beyond ASCII come back as the symbol's own bytes, as zxing-cpp
// reads them: ISO 8859-1 by default, UTF-8 where the symbol's ECI says so.
TEST_F(Decoder, LettersBeyondAsciiAreTheSymbolsOwnBytes)
{
    const std::string folder = ::testing::TempDir() + "orv_latin_symbols";
    std::filesystem::create_directories(folder);
    std::string output;
    ASSERT_TRUE(symboltest::MakeLatinSymbols(folder, &output)) << output;
    const std::string latin1 = "caf\xE9 \xFC", utf8 = "caf\xC3\xA9 \xC3\xBC";
    for (const std::string& name : symboltest::kLatinSymbols) {
        SCOPED_TRACE(name);
        const symboltest::OutsideSymbol symbol = symboltest::ReadLatinSymbol(folder, name);
        ASSERT_FALSE(symbol.picture.pixels.empty());
        const std::string decoded = Decode(symbol.picture);
        EXPECT_EQ(decoded, symbol.zxingBytes);
        EXPECT_EQ(decoded, name == "qr_utf8_eci" ? utf8 : latin1);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Decoder, ARotatedSymbolStillDecodes)
{
    const symboltest::Picture p = symboltest::Draw(ZXing::BarcodeFormat::Code128, "sideways", 300, 60);
    symboltest::Picture turned{p.height, p.width, std::vector<unsigned char>(p.pixels.size())};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            turned.pixels[size_t(x) * turned.width + (p.height - 1 - y)] = p.pixels[size_t(y) * p.width + x];
    EXPECT_EQ(Decode(turned), "sideways");
}

TEST_F(Decoder, NothingToReadGivesNoText)
{
    symboltest::Picture blank{64, 48, std::vector<unsigned char>(64 * 48, 200)};
    int n = -1;
    EXPECT_EQ(Decode(blank, &n), "");
    EXPECT_EQ(n, 0);

    // Only 8-bit pixels are read.
    const symboltest::Picture qr = symboltest::Draw(ZXing::BarcodeFormat::QRCode, "eight bits", 120, 120);
    char result[kQzResultBytes];
    std::fill(std::begin(result), std::end(result), 'x');
    EXPECT_EQ(decode(qr.width, qr.height, qr.pixels.data(), 1, result), 0);
    EXPECT_EQ(result[0], '\0');
    EXPECT_EQ(decode(0, 10, qr.pixels.data(), 8, result), 0);
}

TEST_F(Decoder, TextLongerThanTheBufferIsCut)
{
    // A version 40 QR code holds 4296 alphanumeric characters.
    std::string text;
    while (text.size() < 4200)
        text += "ORVANE 0123456789 ";
    text.resize(4200);
    int n = 0;
    const std::string read = Decode(symboltest::Draw(ZXing::BarcodeFormat::QRCode, text, 800, 800), &n);
    EXPECT_EQ(n, kQzResultBytes - 1);
    EXPECT_EQ(read, text.substr(0, kQzResultBytes - 1));
}

TEST_F(Decoder, TimeAndRevision)
{
    Decode(symboltest::Draw(ZXing::BarcodeFormat::QRCode, "time", 200, 200));
    EXPECT_GE(decodeTime(), 0);
    EXPECT_LT(decodeTime(), 60000);

    char text[kQzRevisionBytes];
    std::fill(std::begin(text), std::end(text), 'x');
    revision(text);
    const std::string revisionText(text);
    EXPECT_LT(revisionText.size(), size_t(kQzRevisionBytes));
    EXPECT_EQ(revisionText.rfind("imgread32 ", 0), 0u) << revisionText;
}

TEST_F(Decoder, OnlyTheContractIsExported)
{
    FILE* pipe = popen("nm -D --defined-only '" ORV_BINARY_DIR "/libimgread32.so' 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char line[512];
    while (fgets(line, sizeof line, pipe))
        listing += line;
    if (pclose(pipe) != 0 || listing.empty()) GTEST_SKIP() << "nm is not installed";
    std::vector<std::string> names;
    for (size_t at = 0; at < listing.size();) {
        const size_t end = listing.find('\n', at);
        const std::string row = listing.substr(at, end - at);
        names.push_back(row.substr(row.rfind(' ') + 1));
        at = end == std::string::npos ? listing.size() : end + 1;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"qzDecode", "qzGetDecodeTime", "qzGetDecoderRevString"}));
}

}  // namespace

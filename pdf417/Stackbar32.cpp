#include "pdf417/Stackbar32.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "pdf417/BitmapRenderer.h"
#include "pdf417/DataCodewords.h"
#include "pdf417/ErrorCorrection.h"
#include "pdf417/ModePlanner.h"
#include "pdf417/SymbolLayout.h"

namespace {

using namespace pdf417;

constexpr char kRevision[] = "$ProjectRevision: Last Checkpoint: 4.0.1.2 $";
constexpr char kRevisionPrefix[] = "$ProjectRevision: ";

// Data this long costs more than a symbol holds in any mode (at least 0.3385
// codewords a byte), so the size check fails on it whatever the plan.
constexpr int32_t kPlannableBytes = 3000;

std::atomic<int> g_eci{-1};

enum Failure {
    kBadLevel = -1,
    kBadColumns = -2,
    kBadModuleWidth = -3,
    kBadRowHeight = -4,
    kTooLarge = -5,
    kBadInput = -6,
};

int Validate(PDF417EncodeParams& p, int eci)
{
    if (p.eccLevel != kAuto && (p.eccLevel < 0 || p.eccLevel > 8)) return kBadLevel;
    if (p.columns != kAuto && (p.columns < 1 || p.columns > kMaxColumns)) return kBadColumns;
    if (p.moduleWidth < 1) return kBadModuleWidth;
    if (p.rowHeight != kAuto && p.rowHeight < 1) return kBadRowHeight;
    if (p.rowHeight == kAuto) {
        if (p.moduleWidth > INT32_MAX / 2) return kBadRowHeight;
        p.rowHeight = 2 * p.moduleWidth;
    }
    if (p.dataLength < 0 || (p.dataLength > 0 && !p.data)) return kBadInput;
    if (eci < -1 || eci > kMaxEci) return kBadInput;
    return 0;
}

int TooLarge(const char* text)
{
    std::fputs(text, stdout);
    return kTooLarge;
}

// Sizes the symbol and fills plan.codewords with data and check codewords.
int EncodeCodewords(const PDF417EncodeParams& p, int& level, int& columns, int& rows, Pdf417Plan& plan)
{
    const auto* data = p.data;
    const auto length = static_cast<size_t>(p.dataLength);
    if (p.dataLength > kPlannableBytes) return TooLarge("\nToo Many Data+Check Words!\n");

    PlanPdf417Modes(data, length, plan);
    if (!EncodePdf417DataCodewords(data, length, plan)) return kBadInput;
    // The estimate can fall short of what was written (long digit runs): the data
    // region holds whichever is larger.
    plan.dataCodewords = std::max(plan.dataCodewords, static_cast<int>(plan.codewords.size()));

    level = p.eccLevel;
    columns = p.columns;
    ChoosePdf417LevelAndColumns(plan, level, columns);
    rows = Pdf417RowCount(plan, columns);
    if (int64_t{rows} * columns > kMaxCodewords) return TooLarge("\nToo Many Data+Check Words!\n");
    if (columns > kMaxColumns) return TooLarge("\nToo Many Columns!\n");
    if (rows > kMaxRows) return TooLarge("\nToo Many Rows!\n");

    plan.dataCodewords = rows * columns - plan.checkCodewords;
    FinishPdf417DataRegion(plan);
    ComputePdf417CheckCodewords(plan);
    return 0;
}

}  // namespace

extern "C" {

HGLOBAL PDF417Encode(PDF417EncodeParams* params, int* height, int* width, void** bits)
{
    if (!params || !height || !width || !bits) return nullptr;
    Pdf417Plan plan;
    plan.eci = g_eci.load();
    if (Validate(*params, plan.eci) != 0) return nullptr;
    try {
        int level = 0;
        int columns = 0;
        int rows = 0;
        if (EncodeCodewords(*params, level, columns, rows, plan) != 0) return nullptr;
        const int nonDataColumns = params->truncated ? 2 : 4;
        ModuleMatrix matrix;
        BuildPdf417Rows(level, columns, nonDataColumns, plan, matrix);
        int h = 0;
        int w = 0;
        HGLOBAL block = RenderPdf417Bitmap(matrix, h, w, params->moduleWidth, params->rowHeight, params->barReduction);
        if (!block) return nullptr;
        *height = h;
        *width = w;
        *bits = GlobalLock(block);
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int SetPDF417_ECI(int eci)
{
    g_eci.store(eci);
    return eci;
}

int GetPDF417EncoderRevString(char* buffer)
{
    const char* text = kRevision + sizeof(kRevisionPrefix) - 1;
    const size_t length = std::strlen(text) - 1;  // without the closing '$'
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 0;
}
}

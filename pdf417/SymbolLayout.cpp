#include "pdf417/SymbolLayout.h"

#include <algorithm>

#include "pdf417/ClusterPatterns.h"

namespace pdf417 {
namespace {

// Writes a row's modules left to right, most significant bit first, a byte at a time.
class RowWriter {
public:
    RowWriter(ModuleMatrix& matrix, int row) : out_(matrix.bits.data() + static_cast<size_t>(row) * matrix.rowBytes) {}

    ~RowWriter()
    {
        if (bits_ > 0) *out_ = static_cast<uint8_t>(pending_ << (8 - bits_));
    }

    // The low n (at most 17) bits of value.
    void Put(uint32_t value, int n)
    {
        pending_ = pending_ << n | value;
        for (bits_ += n; bits_ >= 8;) {
            bits_ -= 8;
            *out_++ = static_cast<uint8_t>(pending_ >> bits_);
        }
    }

    void Bar() { Put(1, 1); }

    // A bar, the 15 inner modules and a space.
    void Pattern(uint16_t inner) { Put(0x10000u | static_cast<uint32_t>(inner) << 1, 17); }

private:
    uint8_t* out_;
    uint32_t pending_ = 0;  // only its low bits_ + n bits matter
    int bits_ = 0;
};

}  // namespace

void ChoosePdf417LevelAndColumns(Pdf417Plan& plan, int& level, int& columns)
{
    const int n = plan.dataCodewords;
    if (level == kAuto) level = n <= 40 ? 2 : n <= 160 ? 3 : n <= 320 ? 4 : 5;
    const int k = 2 << level;
    plan.checkCodewords = k;
    if (columns == kAuto) {
        const int total = n + k;
        int c = std::max(1, total / 90);
        while (34 * c + 138 < 12 * total / c)
            ++c;
        columns = c;
    }
}

int Pdf417RowCount(const Pdf417Plan& plan, int columns)
{
    const int total = plan.dataCodewords + plan.checkCodewords;
    return std::max(3, (total + columns - 1) / columns);
}

int Pdf417RowModules(int columns, int nonDataColumns) { return 17 * (columns + nonDataColumns) + 1; }

void BuildPdf417Rows(int level, int columns, int nonDataColumns, const Pdf417Plan& plan, ModuleMatrix& matrix)
{
    const int rows = static_cast<int>(plan.codewords.size()) / columns;
    matrix.rows = rows;
    matrix.rowModules = Pdf417RowModules(columns, nonDataColumns);
    matrix.rowBytes = (matrix.rowModules + 7) / 8;
    matrix.bits.assign(static_cast<size_t>(rows) * matrix.rowBytes + 1, 0);

    const bool truncated = nonDataColumns == 2;
    const int rowsInfo = (rows - 1) / 3;
    const int levelInfo = 3 * level + (rows - 1) % 3;
    const int columnsInfo = columns - 1;
    for (int r = 0; r < rows; ++r) {
        const int cluster = r % 3;
        const int base = 30 * (r / 3);
        const uint16_t* patterns = kClusterPatterns[cluster];
        const int left[3] = {rowsInfo, levelInfo, columnsInfo};
        const int right[3] = {columnsInfo, rowsInfo, levelInfo};

        RowWriter row(matrix, r);
        row.Pattern(kStartPattern);
        row.Pattern(patterns[base + left[cluster]]);
        for (int c = 0; c < columns; ++c)
            row.Pattern(patterns[plan.codewords[static_cast<size_t>(r) * columns + c]]);
        if (!truncated) {
            row.Pattern(patterns[base + right[cluster]]);
            row.Pattern(kStopPattern);
        }
        row.Bar();
    }
}

}  // namespace pdf417

#pragma once
// The symbol's shape (error-correction level, columns, rows) and its rows of
// modules: start pattern, left row indicator, data, right row indicator, stop pattern.

#include <cstdint>
#include <vector>

#include "pdf417/Pdf417Plan.h"

namespace pdf417 {

// One bit per module, a bar being 1; each symbol row starts on a byte boundary,
// most significant bit first.
struct ModuleMatrix {
    int rowModules = 0;
    int rows = 0;
    int rowBytes = 0;
    std::vector<uint8_t> bits;

    bool Bar(int row, int module) const
    {
        return bits[static_cast<size_t>(row) * rowBytes + module / 8] & (0x80 >> (module % 8));
    }
};

// Resolves automatic level and columns from plan.dataCodewords and sets
// plan.checkCodewords.
void ChoosePdf417LevelAndColumns(Pdf417Plan& plan, int& level, int& columns);

// rows = max(3, ceil((n + k) / columns)).
int Pdf417RowCount(const Pdf417Plan& plan, int columns);

// Modules per row for the non-data columns per row (4, or 2 when truncated).
int Pdf417RowModules(int columns, int nonDataColumns);

// Lays out rows x columns codewords of plan.codewords.
void BuildPdf417Rows(int level, int columns, int nonDataColumns, const Pdf417Plan& plan, ModuleMatrix& matrix);

}  // namespace pdf417

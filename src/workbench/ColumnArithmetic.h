#pragma once

namespace quorvel {

struct AppContext;

namespace workbench {

// "多列相加", "多列相减", "多列相乘", "多列相除", in menu order.
enum class ColumnOp { Add = 1, Subtract = 2, Multiply = 3, Divide = 4 };

// Row by row over the selection: the first selected column op every further one but the last,
// strictly left to right, written as text into the last selected column. Needs a free table
// and at least three selected columns. Texts that are no number count as 0; a zero divisor
// gives inf, -inf or nan.
void computeColumns(AppContext &ctx, ColumnOp op);

} // namespace workbench
} // namespace quorvel

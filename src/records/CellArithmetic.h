#pragma once

namespace quorvel {

struct AppContext;

namespace records {

// The four commands "原值加上", "原值减去", "原值乘以", "原值除以".
enum class CellOp { Add = 1, Subtract = 2, Multiply = 3, Divide = 4 };

// The number of a cell (full-width forms read as ASCII, 0 for a text that is no number) op value.
double applyOp(double cellNumber, CellOp op, double value);

// Asks for a number and changes every selected cell by it. While a sheet is shown only the
// number columns of rows with a record change, each computed from the value its record holds
// in the book (another program may have changed it since the grid was filled) and stored there
// first; in a free table every selected cell changes in the grid.
void applyToCells(AppContext &ctx, CellOp op);

} // namespace records
} // namespace quorvel

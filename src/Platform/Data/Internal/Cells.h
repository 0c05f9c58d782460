// How the engine reads a column of a result row into a cell.
#pragma once

#include "Platform/Data/Internal/ObjectState.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace nova::data::detail {

// How a column is read (Table::CellKind).
std::uint8_t cell_kind(const Column& column);

// Reads result column `col` into `cell` as `kind` says (a NULL leaves the cell as it is); a
// sealed (encrypted) cell is marked in `sealed` at `slot`.
void read_cell(sqlite3_stmt* stmt, int col, std::uint8_t kind, Value& cell, ColumnMask& sealed, size_t slot);

}  // namespace nova::data::detail

/*
 * Turns SQLite result columns into cells in two steps: cell_kind derives a column's kind from its
 * model description, and read_cell later switches on that kind for each row. Encrypted values are
 * only copied and flagged here, not decrypted.
 */
#include "Platform/Data/Internal/Cells.h"

#include <algorithm>

namespace nova::data::detail {

void read_cell(sqlite3_stmt* stmt, int col, std::uint8_t kind, Value& cell, ColumnMask& sealed, size_t slot) {
  sqlite3_value* v = sqlite3_column_value(stmt, col);
  // Returning before the switch also leaves the sealed bit unset, so a NULL in an encrypted column
  // is not marked as something to open.
  if (sqlite3_value_type(v) == SQLITE_NULL) return;
  switch (kind) {
    case Table::integer_cell: cell.emplace<std::int64_t>(sqlite3_value_int64(v)); break;
    case Table::real_cell: cell.emplace<double>(sqlite3_value_double(v)); break;
    case Table::text_cell: {
      // The text must be fetched before its byte count, since this call may convert the value and
      // the count has to describe the converted form.
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      cell.emplace<std::string>(p, static_cast<size_t>(sqlite3_value_bytes(v)));
      break;
    }
    case Table::uuid_cell:
      // A blob of any other length leaves the cell as it was, just like a NULL.
      if (sqlite3_value_bytes(v) == 16) {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        auto& u = cell.emplace<UuidBytes>();
        std::copy(p, p + 16, u.begin());
      }
      break;
    case Table::sealed_cell:
      sealed.set(slot);
      [[fallthrough]];
    default: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      cell.emplace<Bytes>(p, p + sqlite3_value_bytes(v));
      break;
    }
  }
}

std::uint8_t cell_kind(const Column& column) {
  // This test comes before the type switch because an encrypted attribute is stored as sealed
  // bytes whatever its declared type. A column with fold set is read by its own type instead.
  if (column.attribute && !column.fold && column.attribute->encrypted()) return Table::sealed_cell;
  switch (column.type) {
    case AttributeType::string: return Table::text_cell;
    case AttributeType::data: return Table::bytes_cell;
    case AttributeType::uuid: return Table::uuid_cell;
    case AttributeType::real: return Table::real_cell;
    default: return Table::integer_cell;
  }
}

}  // namespace nova::data::detail

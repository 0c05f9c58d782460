// The SQLite schema derived from a model, and the check that opens a store file for it.
#pragma once

#include "Platform/Data/Internal/Sqlite.h"
#include "Platform/Data/Model.h"

#include <string>
#include <vector>

namespace nova::data::detail {

// CREATE statements of every table, join table and index of the model, plus the engine's own
// tables "nova_metadata" (model name and version) and "nova_sequence" (per table, an id at
// least as high as any deleted row's, so that ids of deleted objects are never given again).
std::vector<std::string> schema_statements(const Model& model);

// The statements of one substring index: its FTS5 table, then the triggers that keep it in step
// with its table's inserts, deletes and changes of the folded texts.
std::vector<std::string> text_index_statements(const TextIndex& text);
// Fills a new, empty substring index from the rows its table holds.
std::string text_index_fill(const TextIndex& text);

// Makes the schema in a new file, or checks that an existing file was made for this model
// (StoreError model_mismatch otherwise).
void prepare_file(Connection& db, const Model& model);

}  // namespace nova::data::detail

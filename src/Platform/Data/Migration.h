// Lightweight migration of a store file made by an older version of the same model: the tables,
// columns, join tables and indexes the newer model adds are created (a new substring index is
// filled from the rows stored), nothing is dropped or rewritten, and the file then records the
// newer model version. A file with a table or a
// column that the model lacks is not migrated (it belongs to another or a later version).
#pragma once

#include "Platform/Data/Model.h"

namespace nova::data {

namespace detail {
class Connection;
}

// Brings the writer connection's file up to `model`. Throws StoreError(model_mismatch) when the
// file was made for another model name, holds tables or columns the model lacks, or an existing
// column changed its type (all of which need more than adding); the file is left unchanged then. Does nothing for a file of this version.
void migrate_store_file(detail::Connection& db, const Model& model);

}  // namespace nova::data

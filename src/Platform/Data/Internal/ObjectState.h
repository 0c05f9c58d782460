// The in-memory state of one object inside one transaction.
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/Internal/MemberList.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace nova::data::detail {

class TransactionImpl;
struct ObjectState;

using ColumnMask = std::bitset<128>;

// The members of one to-many (or of the keyless side of a one-to-one), once loaded; kept in
// step with every change made in the transaction from then on.
struct MemberSet {
  bool loaded = false;
  MemberList members;
};

struct ObjectState {
  TransactionImpl* txn = nullptr;
  const Table* table = nullptr;
  const Entity* entity = nullptr;  // known once loaded (or created)
  std::int64_t id = 0;

  std::vector<Value> cells;     // one per table column, once loaded
  ColumnMask dirty;             // columns to write at the next flush
  ColumnMask sealed;            // cells that still hold their encrypted form
  ColumnMask deferred;          // deferred cells not read yet
  PropertyMask changed;         // properties changed in this transaction
  // The open savepoint (TransactionImpl's numbering) that holds this object's `changed` as it
  // was before the savepoint first changed it; 0 for none.
  std::uint64_t changed_saved_in = 0;
  std::unique_ptr<MemberSet[]> sets;

  bool loaded = false;
  bool inserted = false;   // created in this transaction
  bool deleted = false;    // deleted in this transaction
  bool in_db = false;      // its row exists inside the open SQLite transaction
  bool missing = false;    // no row was found for it
  bool queued_flush = false;
  bool queued_changed = false;
  bool save_hooks_ran = false;
  // Its member sets are known and empty until made (a new object's): they are made only when
  // one is first used.
  bool sets_start_empty = false;

  MemberSet& set(int index) {
    if (!sets) make_sets();
    return sets[index];
  }
  MemberSet* loaded_set(int index) {
    if (!sets) {
      if (!sets_start_empty) return nullptr;
      make_sets();
    }
    return sets[index].loaded ? &sets[index] : nullptr;
  }

 private:
  void make_sets() {
    const auto count = static_cast<size_t>(table->member_set_count);
    sets = std::make_unique<MemberSet[]>(count);
    if (sets_start_empty) {
      for (size_t i = 0; i < count; ++i) sets[i].loaded = true;
    }
  }
};

}  // namespace nova::data::detail

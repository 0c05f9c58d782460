// Where each row of a list lands after one change set. Deletions and the sources of moves are
// positions before the change, insertions and the destinations of moves positions after it: a
// row that stays loses one place per removal above it, then gains one per arrival at or above
// the place it reaches. A moved row lands on its destination; a deleted row lands nowhere.
#pragma once

#include "Toolkit/Table/VLMOVLSingleTableUpdater.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class RowIndexShift {
 public:
  static constexpr std::int64_t deleted = -1;

  explicit RowIndexShift(const VLMOVLSingleTableUpdater& change_set);

  // The row's index after the change, or `deleted`.
  std::int64_t new_index(std::int64_t old_row) const;
  bool is_deleted(std::int64_t old_row) const;
  // Insertions and move destinations, ascending: the rows that may need a new layer.
  const std::vector<std::int64_t>& arrivals() const { return arrivals_; }
  bool has_deletions() const { return !deleted_.empty(); }

 private:
  std::vector<std::int64_t> deleted_;
  // Deletions and move sources, ascending.
  std::vector<std::int64_t> removed_;
  std::vector<std::int64_t> arrivals_;
  // arrivals_[j] − j, ascending: an arrival at j counts for a row reaching r while it is ≤ r.
  std::vector<std::int64_t> arrival_keys_;
  std::unordered_map<std::int64_t, std::int64_t> moves_;
};

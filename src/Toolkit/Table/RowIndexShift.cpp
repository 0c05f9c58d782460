#include "Toolkit/Table/RowIndexShift.h"

#include <algorithm>

namespace {

void sort_unique(std::vector<std::int64_t>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

}  // namespace

RowIndexShift::RowIndexShift(const VLMOVLSingleTableUpdater& change_set) {
  for (const auto& change : change_set.to_delete) deleted_.push_back(change.index_path.item);
  sort_unique(deleted_);
  removed_ = deleted_;
  for (const auto& change : change_set.to_insert) arrivals_.push_back(change.index_path.item);
  for (const auto& change : change_set.to_move) {
    if (!change.to_index_path) continue;
    removed_.push_back(change.index_path.item);
    arrivals_.push_back(change.to_index_path->item);
    moves_[change.index_path.item] = change.to_index_path->item;
  }
  sort_unique(removed_);
  sort_unique(arrivals_);
  arrival_keys_.reserve(arrivals_.size());
  for (std::size_t j = 0; j < arrivals_.size(); ++j) arrival_keys_.push_back(arrivals_[j] - static_cast<std::int64_t>(j));
}

bool RowIndexShift::is_deleted(std::int64_t old_row) const {
  return std::binary_search(deleted_.begin(), deleted_.end(), old_row);
}

std::int64_t RowIndexShift::new_index(std::int64_t old_row) const {
  if (is_deleted(old_row)) return deleted;
  if (auto move = moves_.find(old_row); move != moves_.end()) return move->second;
  const auto above = std::lower_bound(removed_.begin(), removed_.end(), old_row) - removed_.begin();
  const std::int64_t compacted = old_row - above;
  const auto arrived = std::upper_bound(arrival_keys_.begin(), arrival_keys_.end(), compacted) - arrival_keys_.begin();
  return compacted + arrived;
}

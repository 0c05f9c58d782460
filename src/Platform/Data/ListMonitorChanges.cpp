// How a list monitor turns one commit into a change set: it finds the rows the commit can have
// moved (the listed objects it changed, and the listed objects that reach a related object it
// changed on a key path of the predicate or the sort), reads which of them the list holds now
// with their sort keys, takes them out of the list and puts the members back in order, among
// rows that did not change and so keep their order.
#include "Platform/Data/Internal/ListMonitorState.h"
#include "Platform/Data/Transaction.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace nova::data {

namespace {

// A set of row ids that a long list is scanned against: a few are compared one by one, more go
// through a bit filter before the hash set.
class RowSet {
 public:
  bool insert(std::int64_t row) {
    if (!rows_.insert(row).second) return false;
    if (few_.size() < few_limit) few_.push_back(row);
    const std::size_t b = bit(row);
    filter_[b / 64] |= std::uint64_t{1} << (b % 64);
    return true;
  }
  bool contains(std::int64_t row) const {
    if (rows_.size() <= few_limit) return std::find(few_.begin(), few_.end(), row) != few_.end();
    const std::size_t b = bit(row);
    return (filter_[b / 64] >> (b % 64) & 1) != 0 && rows_.count(row) != 0;
  }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

 private:
  static constexpr std::size_t few_limit = 8;
  static std::size_t bit(std::int64_t row) {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(row) * 0x9E3779B97F4A7C15ULL >> 52);
  }
  std::vector<std::int64_t> few_;
  std::array<std::uint64_t, 64> filter_{};  // 4096 bits
  std::unordered_set<std::int64_t> rows_;
};

struct Member {
  ObjectId id;
  std::size_t key_row;  // of the members' key cells
};

struct Change {
  ObjectId id;
  std::size_t from;
  std::size_t to;
};

// Moves the kept rows of a list to their new places: kept row k, which is old row k + (touched
// rows taken out before it), goes to k + (members put in before it). Only the rows whose place
// changes are moved, a run of kept rows with the same counts at a time: those going down first,
// from the front, then those going up, from the back, so that no row is overwritten before it
// has moved.
void relocate_kept_rows(std::vector<ObjectId>& ids, monitor::KeyCells& keys, std::size_t kept,
                        const std::vector<std::size_t>& removed_at, const std::vector<std::size_t>& gap) {
  struct Segment {
    std::size_t begin, end;      // kept rows
    std::size_t removed, added;  // touched rows taken out, members put in, before them
  };
  std::vector<Segment> segments;
  std::size_t r = 0, a = 0;
  for (std::size_t k = 0; k < kept;) {
    while (r < removed_at.size() && removed_at[r] <= k) ++r;
    while (a < gap.size() && gap[a] <= k) ++a;
    std::size_t end = kept;
    if (r < removed_at.size()) end = std::min(end, removed_at[r]);
    if (a < gap.size()) end = std::min(end, gap[a]);
    segments.push_back({k, end, r, a});
    k = end;
  }
  auto move_run = [&](const Segment& s) {
    const auto id = [&](std::size_t i) { return ids.begin() + static_cast<std::ptrdiff_t>(i); };
    const std::size_t count = s.end - s.begin;
    if (s.added < s.removed) std::copy(id(s.begin + s.removed), id(s.end + s.removed), id(s.begin + s.added));
    else std::copy_backward(id(s.begin + s.removed), id(s.end + s.removed), id(s.end + s.added));
    keys.move_rows(s.begin + s.removed, s.begin + s.added, count);
  };
  for (const Segment& s : segments) {
    if (s.added < s.removed) move_run(s);
  }
  for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
    if (s->added > s->removed) move_run(*s);
  }
}

}  // namespace

void ListMonitor::State::apply(const Pending& pending) {
  RowSet touched;
  std::vector<ObjectId> to_read;
  std::vector<Member> members;
  monitor::KeyCells member_keys(order.width());
  for (const ObjectId& id : pending.touched) {
    if (touched.insert(id.row) && !pending.deleted.count(id.row)) to_read.push_back(id);
  }
  stack->perform_read([&](Transaction& t) {
    // The listed objects that reach a changed related object now. Those that reached it before
    // and no longer do were cut off by a changed link, whose holder is followed too.
    for (std::size_t d = 0; d < pending.related.size(); ++d) {
      const auto& changed = pending.related[d];
      in_chunks(changed.begin(), changed.end(), [&](std::vector<Argument> objects) {
        FetchRequest reach(*entity);
        reach.include_subentities(request.includes_subentities());
        reach.where(pending.filter->dependencies[d].reaching(std::move(objects)));
        for (const ObjectId& id : t.fetch_ids(reach)) {
          if (touched.insert(id.row)) to_read.push_back(id);
        }
      });
    }
    // Which of them the list holds now, with their sort keys.
    in_chunks(to_read.begin(), to_read.end(), [&](std::vector<Argument> objects) {
      FetchRequest now(*entity);
      if (request.predicate()) now.where(*request.predicate());
      for (const SortKey& key : request.sort()) now.order_by(key.key_path, key.ascending);
      now.include_subentities(request.includes_subentities());
      now.where(Key::self().in(std::move(objects)));
      const std::size_t first = member_keys.rows();
      const std::vector<ObjectId> listed = t.fetch_ids(now, &member_keys);
      for (std::size_t i = 0; i < listed.size(); ++i) members.push_back({listed[i], first + i});
    });
  });
  if (touched.empty()) return;
  auto member_before = [&](const Member& a, const Member& b) {
    return order.before(member_keys, a.key_row, a.id.row, member_keys, b.key_row, b.id.row);
  };
  std::sort(members.begin(), members.end(), member_before);
  std::unordered_map<std::int64_t, std::size_t> member_rank;
  for (std::size_t i = 0; i < members.size(); ++i) member_rank.emplace(members[i].id.row, i);

  // The touched rows of the old list, in old order, and how many untouched rows precede each.
  struct OldTouched {
    ObjectId id;
    std::size_t old_index;
    std::size_t untouched_before;
  };
  std::vector<OldTouched> old_touched;
  for (std::size_t i = 0; i < ids.size() && old_touched.size() < touched.size(); ++i) {
    if (touched.contains(ids[i].row)) old_touched.push_back({ids[i], i, i - old_touched.size()});
  }
  if (old_touched.empty() && members.empty()) return;

  // The rows left untouched keep their order; kept row k (counting only those) is old row
  // k + the number of touched rows before it.
  std::vector<std::size_t> removed_at(old_touched.size());
  for (std::size_t i = 0; i < old_touched.size(); ++i) removed_at[i] = old_touched[i].untouched_before;
  auto old_index = [&](std::size_t k) {
    return k + static_cast<std::size_t>(std::upper_bound(removed_at.begin(), removed_at.end(), k) - removed_at.begin());
  };
  const std::size_t kept = ids.size() - old_touched.size();

  // Where each member lands among the kept rows, and its index in the new list.
  std::vector<std::size_t> gap(members.size());
  std::vector<std::size_t> new_index(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    std::size_t lo = m ? gap[m - 1] : 0, hi = kept;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const std::size_t i = old_index(mid);
      if (order.before(keys, i, ids[i].row, member_keys, members[m].key_row, members[m].id.row)) lo = mid + 1;
      else hi = mid;
    }
    gap[m] = lo;
    new_index[m] = lo + m;
  }

  // A touched row that stays in its gap between the same untouched rows, after every earlier
  // staying row of that gap, is an update; one that has to go elsewhere is a move.
  std::vector<Change> deletions, updates, moves, insertions;
  std::unordered_set<std::int64_t> listed_before;
  std::size_t current_gap = static_cast<std::size_t>(-1);
  std::size_t last_staying = 0;
  bool have_staying = false;
  for (const OldTouched& t : old_touched) {
    listed_before.insert(t.id.row);
    auto rank = member_rank.find(t.id.row);
    if (rank == member_rank.end()) {
      deletions.push_back({t.id, t.old_index, 0});
      continue;
    }
    const std::size_t m = rank->second;
    if (t.untouched_before != current_gap) {
      current_gap = t.untouched_before;
      have_staying = false;
    }
    if (gap[m] == t.untouched_before && (!have_staying || new_index[m] > last_staying)) {
      updates.push_back({t.id, t.old_index, new_index[m]});
      last_staying = new_index[m];
      have_staying = true;
    } else {
      moves.push_back({t.id, t.old_index, new_index[m]});
    }
  }
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (!listed_before.count(members[m].id.row)) insertions.push_back({members[m].id, 0, new_index[m]});
  }

  // The new list, in place: the kept rows that change places move, then the members go in.
  const std::size_t total = kept + members.size();
  if (total > ids.capacity()) {  // a little room for the next inserts, not the double
    ids.reserve(total + total / 16);
    keys.reserve(total + total / 16);
  }
  if (total > ids.size()) {
    ids.resize(total);
    keys.resize(total);
  }
  relocate_kept_rows(ids, keys, kept, removed_at, gap);
  for (std::size_t m = 0; m < members.size(); ++m) {
    ids[new_index[m]] = members[m].id;
    keys.move_row(member_keys, members[m].key_row, new_index[m]);
  }
  ids.resize(total);
  keys.resize(total);

  if (deletions.empty() && insertions.empty() && updates.empty() && moves.empty()) return;
  ListMonitor& self = *owner;
  notify([&](ListMonitorObserver& o) { o.list_will_change(self); });
  for (const Change& c : deletions) notify([&](ListMonitorObserver& o) { o.did_delete_object(self, c.id, c.from); });
  for (const Change& c : insertions) notify([&](ListMonitorObserver& o) { o.did_insert_object(self, c.id, c.to); });
  for (const Change& c : updates) notify([&](ListMonitorObserver& o) { o.did_update_object(self, c.id, c.from); });
  for (const Change& c : moves) notify([&](ListMonitorObserver& o) { o.did_move_object(self, c.id, c.from, c.to); });
  notify([&](ListMonitorObserver& o) { o.list_did_change(self); });
}

}  // namespace nova::data

#include "Platform/Data/MonitorKeys.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace nova::data::monitor {

namespace {

int storage_class(const Value& v) {
  switch (v.index()) {
    case 0: return 0;
    case 1:
    case 2: return 1;
    case 3: return 2;
    default: return 3;
  }
}

template <class T>
int three_way(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_bytes(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
  const std::size_t n = std::min(na, nb);
  const int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return three_way(na, nb);
}

std::pair<const std::uint8_t*, std::size_t> blob_of(const Value& v) {
  if (const auto* b = std::get_if<Bytes>(&v)) return {b->data(), b->size()};
  const auto& u = std::get<UuidBytes>(v);
  return {u.data(), u.size()};
}

}  // namespace

int compare_cells(const Value& a, const Value& b) {
  const int ca = storage_class(a);
  const int cb = storage_class(b);
  if (ca != cb) return three_way(ca, cb);
  switch (ca) {
    case 0: return 0;
    case 1: {
      const auto* ia = std::get_if<std::int64_t>(&a);
      const auto* ib = std::get_if<std::int64_t>(&b);
      if (ia && ib) return three_way(*ia, *ib);
      const double da = ia ? static_cast<double>(*ia) : std::get<double>(a);
      const double db = ib ? static_cast<double>(*ib) : std::get<double>(b);
      return three_way(da, db);
    }
    case 2: {
      const auto& sa = std::get<std::string>(a);
      const auto& sb = std::get<std::string>(b);
      return compare_bytes(reinterpret_cast<const std::uint8_t*>(sa.data()), sa.size(),
                           reinterpret_cast<const std::uint8_t*>(sb.data()), sb.size());
    }
    default: {
      auto [pa, na] = blob_of(a);
      auto [pb, nb] = blob_of(b);
      return compare_bytes(pa, na, pb, nb);
    }
  }
}

RowOrder::RowOrder(const std::vector<SortKey>& sort) {
  for (const SortKey& key : sort) {
    ascending_.push_back(key.ascending);
    last_ascending_ = key.ascending;
  }
}

bool RowOrder::before(const Value* a, std::int64_t a_row, const Value* b, std::int64_t b_row) const {
  for (std::size_t i = 0; i < ascending_.size(); ++i) {
    const int c = compare_cells(a[i], b[i]);
    if (c != 0) return ascending_[i] ? c < 0 : c > 0;
  }
  return last_ascending_ ? a_row < b_row : a_row > b_row;
}

}  // namespace nova::data::monitor

// The clauses of one list: a filter, an ordering and the adjustments of the fetch (batch size,
// prefetched key paths, limit). request() turns them into the store's fetch request.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Predicate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct VLMFetchClauses {
  std::optional<nova::data::Predicate> filter;
  std::vector<nova::data::SortKey> order;
  std::size_t batch_size = 0;          // rows handed to the interface at a time (0: all)
  std::vector<std::string> prefetch;   // key paths loaded with each row
  std::optional<std::size_t> limit;

  nova::data::FetchRequest request(const nova::data::Entity& entity) const {
    nova::data::FetchRequest r(entity);
    if (filter) r.where(*filter);
    for (const auto& key : order) r.order_by(key.key_path, key.ascending);
    for (const auto& path : prefetch) r.prefetch(path);
    r.batch_size(batch_size);
    if (limit) r.limit(*limit);
    return r;
  }
};

// How the operations of one page of the thread-list sync reach the roller that started the
// page: they hold it weakly through this interface, and the page comparison records the date
// of the page's oldest representative message on it (read by the roller's stop rule once the
// page has finished).
//
// The roller also keeps, for the whole sync, the number of the folder's sort rows the page
// comparisons reckon with: counting them reads the folder's whole index, and a sync of a big
// folder runs a page per hundred threads, so the first comparison that needs the figure counts
// it and each page then adds the threads it lists as new (an upper bound: a new message of a
// stored thread adds no row). None until counted.
#pragma once

#include "Platform/Data/Value.h"

#include <cstddef>
#include <optional>

class VLMListSyncThreadRollerOperationProtocol {
 public:
  virtual ~VLMListSyncThreadRollerOperationProtocol() = default;
  virtual void set_last_seen_date(nova::data::Date date) = 0;
  virtual std::optional<std::size_t> folder_rows() const = 0;
  virtual void set_folder_rows(std::size_t rows) = 0;
};

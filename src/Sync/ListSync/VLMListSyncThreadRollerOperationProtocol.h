// How the operations of one page of the thread-list sync reach the roller that started the
// page: they hold it weakly through this interface, and the page comparison records the date
// of the page's oldest representative message on it (read by the roller's stop rule once the
// page has finished).
#pragma once

#include "Platform/Data/Value.h"

class VLMListSyncThreadRollerOperationProtocol {
 public:
  virtual ~VLMListSyncThreadRollerOperationProtocol() = default;
  virtual void set_last_seen_date(nova::data::Date date) = 0;
};

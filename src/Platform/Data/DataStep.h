// A change to the data of store files that an older version of the program wrote, beyond what
// the schema migration does (Migration.h): run once per file by Stack::open.
#pragma once

#include "Platform/Data/Transaction.h"

#include <functional>
#include <string>

namespace nova::data {

struct DataStep {
  std::string name;  // recorded in the file once the step has run
  std::function<void(Transaction&)> run;
};

}  // namespace nova::data

// Setting attributes of many rows at once, inside a write transaction, without loading them.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Transaction.h"
#include "Platform/Data/Value.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace nova::data {

// Sets the named attributes to the values in every row the request matches, with one statement;
// answers the number of rows changed. Pending changes are written first, and objects the
// transaction has already loaded read the new values. The change is not in the commit's record
// of changed objects: monitors do not see it by themselves. Encrypted and folded attributes
// cannot be set so (StoreError(misuse)); neither can anything in a read transaction.
std::size_t update_all(Transaction& transaction, const FetchRequest& request,
                       const std::vector<std::pair<std::string, Value>>& values);

}  // namespace nova::data

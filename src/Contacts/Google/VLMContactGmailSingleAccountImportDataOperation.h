// The store step of one account's feed import, in one transaction: the feed answer is
// `contacts_json`, or else the result of the step before (the request) when that is a JSON
// object. Finishes with the rows it created (VLMContactList.h). Fails with
// data_error.missing_account without an account, and with operation_error.invalid_input when
// there is no object to read (the request failed, its body was empty, or the answer is a
// top-level array).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Core/Operations/VLMValue.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class VLMContactGmailSingleAccountImportDataOperation : public VLMDataOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<nlohmann::json> contacts_json;

  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};

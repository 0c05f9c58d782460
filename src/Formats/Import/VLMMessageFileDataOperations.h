// The imports of a MIME message file and of a TNEF file as a temporary local message of an
// account, each in one store transaction. Set `path` and `account`, then queue the operation;
// it finishes with a reference to the new thread (to take into a later transaction), or with the
// error that ended it, and then nothing of the import is left in the store, in the
// files folder or in the temporary folder.
//
//   auto import = std::make_shared<VLMEmlMessageDataOperation>();
//   import->path = "/home/ann/invite.eml";
//   import->account = VLMShadowRef<VLMAccount>(account);
//   queue.add_operation(import);
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Formats/Import/VLMRawMessage.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

// The steps both imports share; `parse` reads the file into a raw message.
class VLMMessageFileDataOperation : public VLMDataOperation<VLMShadowRef<VLMThread>> {
 public:
  std::optional<std::string> path;
  VLMShadowRef<VLMAccount> account;  // empty: none

  VLMShadowRef<VLMThread> transaction_body(nova::data::Transaction& transaction) override;
  // A failure after the body (the transaction not saved) also removes the message's folder.
  void finish(VLMValue result, std::optional<VLMError> error) override;

 protected:
  virtual VLMRawMessage parse(const std::filesystem::path& file) const = 0;

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> message_folder_;  // made by the body, kept only on success
};

class VLMEmlMessageDataOperation : public VLMMessageFileDataOperation {
 protected:
  VLMRawMessage parse(const std::filesystem::path& file) const override;
};

class VLMTnefMessageDataOperation : public VLMMessageFileDataOperation {
 protected:
  VLMRawMessage parse(const std::filesystem::path& file) const override;
};

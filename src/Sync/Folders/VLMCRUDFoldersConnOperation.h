// One change of an account's Gmail labels, as the Organize pane asks for it, followed by a new
// listing of the account's labels without counters (VLMListFoldersConnOperation), so that the
// store takes the change through the ordinary merge; the store is never changed directly.
//
//   folder_crud  request (VLMCreate/Delete/Update/GetFolderGmailOperation)  fields it needs
//   create       users.labels.create                                         gmail_label
//   delete_      users.labels.delete                                         folder_identifier
//   update       users.labels.patch (only the label's filled fields)         both
//   get          users.labels.get                                            folder_identifier
//
// The two steps run one after another with the base's chain flags: a failed request cancels
// the listing. Finishes with the request's result (the Label for create, update and get; none
// for delete) or with the first error. Before any request it fails with
// data_error.missing_folder_crud without `folder_crud` and data_error.missing_account without
// `account_shadow`; the local All Mail folder ("ALL MAIL") finishes at once, with nothing sent.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Folders/VLMGmailLabel.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>

enum class folder_crud_type { create, delete_ /* `delete` is a keyword */, update, get };

class VLMCRUDFoldersConnOperation : public VLMBaseOperation {
 public:
  std::optional<VLMGmailLabel> gmail_label;
  std::optional<std::string> folder_identifier;
  std::optional<folder_crud_type> folder_crud;
  std::shared_ptr<VLMAccountShadow> account_shadow;

  void execute() override;
};

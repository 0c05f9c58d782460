/*
 * Maps the requested change to a single Gmail request and chains a label listing behind it. The
 * checks in execute() come first, since request_for relies on them, and both children get the same
 * account shadow.
 */
#include "Sync/Folders/VLMCRUDFoldersConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMCreateFolderGmailOperation.h"
#include "Sync/Folders/VLMDeleteFolderGmailOperation.h"
#include "Sync/Folders/VLMGetFolderGmailOperation.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Sync/Folders/VLMListFoldersDataOperation.h"
#include "Sync/Folders/VLMUpdateFolderGmailOperation.h"

namespace {

// Dereferences folder_crud unchecked, so the caller must have made sure it is set. A missing label
// or identifier is copied as it is and is caught later by the request's own build_query.
std::shared_ptr<VLMQueryServiceConnGmailOperation> request_for(const VLMCRUDFoldersConnOperation& crud) {
  switch (*crud.folder_crud) {
    case folder_crud_type::create: {
      auto request = std::make_shared<VLMCreateFolderGmailOperation>();
      request->gmail_label = crud.gmail_label;
      return request;
    }
    case folder_crud_type::delete_: {
      auto request = std::make_shared<VLMDeleteFolderGmailOperation>();
      request->folder_identifier = crud.folder_identifier;
      return request;
    }
    case folder_crud_type::update: {
      auto request = std::make_shared<VLMUpdateFolderGmailOperation>();
      request->folder_identifier = crud.folder_identifier;
      request->gmail_label = crud.gmail_label;
      return request;
    }
    case folder_crud_type::get: {
      auto request = std::make_shared<VLMGetFolderGmailOperation>();
      request->folder_identifier = crud.folder_identifier;
      return request;
    }
  }
  // Reached only with a value outside the enum, as each named case returns.
  throw VLMError(data_error::missing_folder_crud);
}

}  // namespace

void VLMCRUDFoldersConnOperation::execute() {
  if (!folder_crud) throw VLMError(data_error::missing_folder_crud);
  if (!account_shadow) throw VLMError(data_error::missing_account);
  // An unset identifier never equals the id, so a create without one goes on. The test ignores the
  // kind of change: even a create carrying this id ends here.
  if (folder_identifier == VLMListFoldersDataOperation::all_mail_id) {
    finish(VLMValue(), std::nullopt);
    return;
  }

  std::shared_ptr<VLMQueryServiceConnGmailOperation> request = request_for(*this);
  request->account_shadow = account_shadow;
  auto listing = std::make_shared<VLMListFoldersConnOperation>();
  listing->account_shadow = account_shadow;
  listing->calculate_counters = false;
  // The request must precede the listing for the listing to see the change; chain_mode::first
  // makes the request's result the one reported, not the listing's.
  run_children({request, listing}, chain_mode::first);
}

/*
 * Registers a factory that makes a fresh listing operation for each call and hands it the account
 * snapshot.
 */
#include "Sync/Startup/VLMSyncInstall.h"

#include "Accounts/Folders/VLMFolderListingFactory.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"

void vlm_install_sync() {
  VLMFolderListingFactory::install([](std::shared_ptr<VLMAccountShadow> account_shadow) -> VLMOperationPtr {
    auto listing = std::make_shared<VLMListFoldersConnOperation>();
    listing->account_shadow = std::move(account_shadow);
    return listing;
  });
}

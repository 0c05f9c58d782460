/*
 * Keeps one process-wide factory behind a mutex, so it can be replaced while other threads ask for
 * listings.
 */
#include "Accounts/Folders/VLMFolderListingFactory.h"

#include <mutex>

namespace {

std::mutex factory_mutex;
VLMFolderListingFactory::Make installed;

}  // namespace

void VLMFolderListingFactory::install(Make make) {
  std::lock_guard lock(factory_mutex);
  installed = std::move(make);
}

VLMOperationPtr VLMFolderListingFactory::make(std::shared_ptr<VLMAccountShadow> account_shadow) {
  Make make;
  {
    // Only the copy is made under the lock; the factory runs after it is released, so one that
    // calls install or make itself cannot deadlock.
    std::lock_guard lock(factory_mutex);
    make = installed;
  }
  return make ? make(std::move(account_shadow)) : nullptr;
}

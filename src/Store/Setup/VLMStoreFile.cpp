/*
 * Locates, opens and erases the application's store file. Erasing first makes sure nobody else
 * holds the stack, then renames the files into a trash folder and deletes them on a background
 * queue. Whatever cannot be renamed is deleted in place, so a failing trash folder does not keep
 * the store alive.
 */
#include "Store/Setup/VLMStoreFile.h"

#include "BuildSettings.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Data/Uuid.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/XdgFolders.h"
#include "Store/Setup/VLMStoreStack.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path companion(const fs::path& file, const char* suffix) {
  // `+=` appends to the name itself ("x.sqlite" becomes "x.sqlite-wal"), where `/` would add a
  // path component.
  fs::path out = file;
  out += suffix;
  return out;
}

fs::path fresh_name_in(const fs::path& folder) { return folder / nova::data::uuid_text(nova::data::new_uuid()); }

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

fs::path vlm_store_file_path() {
  const auto& folder = VLMConfig::shared().app_data_path;
  if (!folder || folder->empty()) throw VLMError(path_error::invalid_data_path);
  return fs::path(*folder) / (std::string(vlm_store_boot_name) + ".sqlite");
}

std::shared_ptr<nova::data::Stack> vlm_add_store(const fs::path& file,
                                                 std::shared_ptr<nova::data::KeyProvider> key_provider,
                                                 const std::function<void(bool)>& continuation,
                                                 std::function<nova::data::Date()> clock,
                                                 std::string* failure_text) {
  std::shared_ptr<nova::data::Stack> stack;
  std::string failure;
  try {
    // A std::exception from opening ends here as text: callers see a null stack, not a throw.
    stack = vlm_open_store_stack(file, std::move(key_provider), std::move(clock));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!stack) {
    log_error("Failed adding sqlite store with error: " + failure);
    if (failure_text) *failure_text = failure;
  } else {
    log_info("Successfully added sqlite store");
  }
  // Runs before the stack is returned, so the continuation learns the outcome but cannot yet use
  // the caller's handle.
  if (continuation) continuation(static_cast<bool>(stack));
  return stack;
}

void vlm_erase_store(std::shared_ptr<nova::data::Stack> stack) {
  if (!stack) return;
  // Copied now, because the handle is given up before the files are deleted.
  const fs::path file = stack->file();
  stack->drain();
  if (nova::data::Stack::default_stack() == stack) nova::data::Stack::set_default_stack(nullptr);
  // The weak pointer shows whether anyone else still owns the stack once this handle is dropped.
  // The caller must move its own handle in: a copy it keeps makes lock() succeed and the erase
  // throw. By then the queue is drained and the default stack cleared.
  std::weak_ptr<nova::data::Stack> watch = stack;
  stack.reset();
  if (auto still_open = watch.lock()) {
    throw nova::data::StoreError(nova::data::StoreErrorCode::misuse,
                                 "the store cannot be erased while it is still in use");
  }
  vlm_delete_store_files(file);
}

fs::path vlm_store_trash_folder() {
  const auto& configured = VLMConfig::shared().app_id;
  // An unset or empty configured id falls back to the one built in.
  const std::string app_id = configured && !configured->empty() ? *configured : nova::build::app_id;
  return nova::xdg::cache_home() / app_id / "trash";
}

void vlm_delete_store_files(const fs::path& file) {
  const fs::path wal = companion(file, "-wal");
  const fs::path shm = companion(file, "-shm");

  std::error_code ec;
  const fs::path trash = vlm_store_trash_folder();
  try {
    // The application's cache folder and its trash hold the store's old files: owner-only.
    nova::make_owner_only_folder(trash, trash.parent_path());
  } catch (const std::system_error& error) {
    // Shares `ec` with the rename below, so either failure leads to deletion in place.
    ec = error.code();
  }
  fs::path moved_store;
  if (!ec) {
    moved_store = fresh_name_in(trash);
    // A rename cannot cross file systems, so a cache folder on another one ends in the branch
    // below.
    fs::rename(file, moved_store, ec);
  }
  if (ec) {
    std::error_code remove_error;
    // Removing a file that does not exist is no error: for an absent store the rename fails, this
    // succeeds and the function returns normally.
    fs::remove(file, remove_error);
    if (remove_error) {
      throw VLMError::foreign("std::filesystem", remove_error.value(), remove_error.message() + ": " + file.string());
    }
    remove_quietly(wal);
    remove_quietly(shm);
    return;
  }

  std::vector<fs::path> moved{moved_store};
  // A missing companion fails to move too, and its removal is then ignored.
  for (const fs::path& path : {wal, shm}) {
    const fs::path target = fresh_name_in(trash);
    std::error_code move_error;
    fs::rename(path, target, move_error);
    if (move_error) {
      // Deleted now: a later deletion by path could hit the companion of a new store.
      remove_quietly(path);
    } else {
      moved.push_back(target);
    }
  }
  // The task owns the list and knows just the fresh trash names, so a new store made at the old
  // path is not touched.
  nova::DispatchQueue::global(nova::QualityOfService::background)->async([moved = std::move(moved)] {
    for (const fs::path& path : moved) remove_quietly(path);
  });
}

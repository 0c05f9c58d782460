// The store's files as they lie on disk at one moment (what a process that ended then leaves
// behind), copied into a folder of their own, and a stack opened over the copy.
#pragma once

#include "Platform/Data/KeyProvider.h"
#include "Platform/Data/Stack.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <memory>

class StoreSnapshot {
 public:
  // Copies the store file and its log, as they are now.
  void take(const std::filesystem::path& store_file) {
    std::filesystem::create_directories(folder_.path());
    for (const char* suffix : {"", "-wal"}) {
      std::filesystem::path from = store_file;
      from += suffix;
      std::filesystem::path to = file();
      to += suffix;
      if (std::filesystem::exists(from)) std::filesystem::copy_file(from, to);
    }
  }
  // A stack over the copy, as the next start opens the store.
  std::shared_ptr<nova::data::Stack> open() const {
    nova::data::StoreKey key;
    key.fill(0x5A);
    return vlm_open_store_stack(file(), std::make_shared<nova::data::FixedKeyProvider>(key));
  }

 private:
  std::filesystem::path file() const { return folder_.path() / "NovaOSX.sqlite"; }
  nova::test::ScratchFolder folder_;
};

// The store of a kill test's folder, opened alike by the parent and by the child it kills: the
// tests' fixed key, the files below <folder>/Files, and a fixed clock.
#pragma once

#include "Core/Config/VLMConfig.h"
#include "Platform/Data/Stack.h"
#include "Store/Setup/VLMStoreStack.h"

#include <filesystem>
#include <memory>

namespace nova::test {

inline std::shared_ptr<nova::data::Stack> open_kill_test_store(const std::filesystem::path& folder) {
  nova::data::StoreKey key;
  key.fill(0x5A);
  VLMConfig::shared().app_file_path = (folder / "Files").string();
  return vlm_open_store_stack(folder / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key),
                              [] { return nova::data::date_from_stored(1'750'000'000'000'000LL); });
}

}  // namespace nova::test

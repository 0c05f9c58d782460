// A fresh store of the model "Nova" on a clock the test moves.
#pragma once

#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

// Each open() uses the same path and key, so a test can release the stack, open again and find its
// rows.
class VLMStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { stack = open(); }

  std::shared_ptr<nova::data::Stack> open() {
    nova::data::StoreKey key;
    key.fill(0x5A);
    // The clock function copies the shared pointer, so the counter outlives the fixture if need
    // be, and advance() is seen by stacks already open.
    auto now = now_us;
    return vlm_open_store_stack(folder.path() / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key),
                                [now] { return nova::data::date_from_stored(now->load()); });
  }

  nova::data::Date now() const { return nova::data::date_from_stored(now_us->load()); }
  void advance(std::chrono::microseconds by) { now_us->fetch_add(by.count()); }

  nova::test::ScratchFolder folder;
  // Microseconds: advance(std::chrono::seconds(1)) adds 1'000'000.
  std::shared_ptr<std::atomic<std::int64_t>> now_us =
      std::make_shared<std::atomic<std::int64_t>>(1'750'000'000'000'000LL);
  std::shared_ptr<nova::data::Stack> stack;
};

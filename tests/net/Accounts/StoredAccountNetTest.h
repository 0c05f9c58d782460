// Account-level tests against google-fake whose operations also write the store: a fresh store
// (the data operations' default stack) with its files folder, and accounts stored there with
// an authorization the fake issued, as the add-account chain leaves them.
#pragma once

#include "AccountNetTest.h"
#include "Core/Config/VLMConfig.h"
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <optional>

namespace nova::test {

class StoredAccountNetTest : public AccountNetTest {
 protected:
  void SetUp() override {
    AccountNetTest::SetUp();
    nova::data::StoreKey key;
    key.fill(0x5A);
    stack_ = vlm_open_store_stack(folder_.path() / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key));
    nova::data::Stack::set_default_stack(stack_);
    saved_file_path_ = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = files().string();
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path_;
    nova::data::Stack::set_default_stack(nullptr);
    AccountNetTest::TearDown();
  }

  std::filesystem::path files() const { return folder_.path() / "Files"; }

  // An enabled Gmail account signed in on the fake, at position `order`; its shadow.
  std::shared_ptr<VLMAccountShadow> store_account(const std::string& mail, std::int16_t order = 0) {
    const nova::data::Bytes authorization = stored_authorization(issued_state(mail), mail);
    return stack_->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(mail);
      account.set_accountState(1);
      account.set_accountType(2);
      account.set_order(order);
      account.set_tokenData(authorization);
      VLMPathUtility::create_account_path(account);
      return VLMAccountShadow::make(account);
    });
  }

  nova::data::Stack& stack() { return *stack_; }

 private:
  ScratchFolder folder_;
  std::shared_ptr<nova::data::Stack> stack_;
  std::optional<std::string> saved_file_path_;
};

}  // namespace nova::test

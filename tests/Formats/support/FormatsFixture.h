// A fresh store with the configuration's files and temporary folders in a scratch folder, and
// the account and message that attachment records hang on.
#pragma once

#include "Core/Config/VLMConfig.h"
#include "Store/StoreFixture.h"

#include <filesystem>
#include <optional>
#include <string>

class VLMFormatsFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    saved_file_path_ = VLMConfig::shared().app_file_path;
    saved_temp_path_ = VLMConfig::shared().app_system_temp_path;
    std::filesystem::create_directories(temp());
    VLMConfig::shared().app_file_path = files().string();
    VLMConfig::shared().app_system_temp_path = temp().string();
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path_;
    VLMConfig::shared().app_system_temp_path = saved_temp_path_;
  }

  std::filesystem::path files() const { return folder.path() / "Files"; }
  std::filesystem::path temp() const { return folder.path() / "tmp"; }

  // A received message of a new account, dated now.
  VLMMessage make_message(nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string("user@example.com"));
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account);
    message.set_date(now());
    return message;
  }

 private:
  std::optional<std::string> saved_file_path_;
  std::string saved_temp_path_;
};

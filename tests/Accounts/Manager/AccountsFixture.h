// A fresh store as the default data stack, a user-defaults file of the test's own, an account
// manager on both, and small builders of accounts, aliases and folders.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/StoreFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

class AccountsFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    // The default stack and the file path are in place before the manager is created, so whatever
    // it looks up there is already the test's own.
    nova::data::Stack::set_default_stack(stack);
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    manager = std::make_shared<VLMAccountManager>(defaults);
  }
  void TearDown() override {
    // The order matters. Blocks already on the main queue run while the manager still exists, the
    // second drain runs what its destruction may have queued, and the stack finishes its work
    // before it stops being the default. The path is restored last, when no store work is left
    // that could write to it.
    nova::drain_main_queue();
    manager.reset();
    nova::drain_main_queue();
    stack->drain();
    nova::data::Stack::set_default_stack(nullptr);
    VLMConfig::shared().app_file_path = saved_file_path;
  }

  // A Gmail account (with its folder on disk) and, when asked, its Inbox.
  VLMAccountRef add_account(const std::string& mail, int order, account_state state = account_state::enabled,
                            bool with_inbox = true) {
    // Objects live inside their transaction, so the builders return a reference. Callers open it
    // again with in(t) in a transaction of their own.
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(mail);
      account.set_order(static_cast<std::int16_t>(order));
      account.set_accountType(static_cast<std::int16_t>(account_type::gmail));
      account.set_accountState(static_cast<std::int16_t>(state));
      VLMPathUtility::create_account_path(account);
      if (with_inbox) make_folder(t, account, "INBOX", folder_type::inbox);
      return VLMAccountRef(account);
    });
  }

  // The alias takes over its owner's state as it is now; a later change of the owner doesn't pass
  // through here. It gets no folders and no directory. Its alias value of 1 is what keeps it out
  // of account_rows().
  VLMAccountRef add_alias(const VLMAccountRef& owner, const std::string& mail) {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAlias alias = VLMAlias::create(t);
      alias.set_mail(mail);
      alias.set_alias(1);
      alias.set_accountType(static_cast<std::int16_t>(account_type::gmail));
      VLMAccount account = owner.in(t);
      alias.set_accountState(account.accountState());
      alias.set_account(account);
      return VLMAccountRef(alias);
    });
  }

  VLMFolderRef add_folder(const VLMAccountRef& account, const std::string& label, folder_type type) {
    return stack->perform_sync(
        [&](nova::data::Transaction& t) { return VLMFolderRef(make_folder(t, account.in(t), label, type)); });
  }

  // Works in the caller's transaction, so add_account() can store an account and its Inbox
  // together. The label serves as Gmail label id, path and name alike.
  static VLMFolder make_folder(nova::data::Transaction& t, const VLMAccount& account, const std::string& label,
                               folder_type type) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(account);
    folder.set_gmailLabelId(label);
    folder.set_path(label);
    folder.set_name(label);
    folder.set_folderType(static_cast<std::int16_t>(type));
    return folder;
  }

  // Gives an empty reference when the account has no Inbox, as after add_account() with with_inbox
  // set to false.
  VLMFolderRef inbox_of(const VLMAccountRef& account) {
    return stack->perform_read([&](nova::data::Transaction& t) {
      for (const VLMFolder& folder : account.in(t).folders()) {
        if (folder.folderType() == static_cast<int>(folder_type::inbox)) return VLMFolderRef(folder);
      }
      return VLMFolderRef();
    });
  }

  // Queues the operation and runs the main loop until it has finished.
  void run(const std::shared_ptr<VLMBaseOperation>& operation) {
    queue.add_operation(operation);
    // A failed ASSERT leaves only this function, not the test that called it, so the caller goes
    // on with an operation that may be unfinished. The drain below then runs main-queue blocks
    // that were still waiting when the operation finished.
    ASSERT_TRUE(nova::run_main_until([&] { return operation->is_finished(); })) << operation->class_name();
    nova::drain_main_queue();
  }

  // (mail, order, state) of every account but the aliases, by order.
  std::vector<std::tuple<std::string, int, int>> account_rows() {
    return stack->perform_read([&](nova::data::Transaction& t) {
      std::vector<std::tuple<std::string, int, int>> rows;
      // The unified account has order -1 and so comes first, as in {"all", -1, 1}. Aliases are
      // filtered out by their alias value, and an account without a mail appears as "".
      for (const VLMAccount& a : VLMAccount::fetch(t, VLMAccount::request().where(nova::data::Key("alias") == 0).order_by("order"))) {
        rows.emplace_back(a.mail().value_or(""), a.order(), a.accountState());
      }
      return rows;
    });
  }

  // The initializer uses the inherited folder, which exists by then because base classes are
  // constructed first.
  nova::UserDefaults defaults{folder.path() / "user-defaults.ini"};
  std::shared_ptr<VLMAccountManager> manager;
  nova::OperationQueue queue{"test", 1};
  std::optional<std::string> saved_file_path;
};

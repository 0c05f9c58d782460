// A store of four Gmail accounts (Ann, Ben and Cat enabled, in that order; Dan disabled and
// first by order) and an alias of Ann, each with its folders, and the unified account with its
// folders; a helper that runs an operation to its end.
//
// Ben has no Spam folder. Label ids: the type's Gmail id ("INBOX", "SPAM" …) for a system
// folder, "ALL MAIL" for All Mail, "Label_1" for the user label.
#pragma once

#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Store/StoreFixture.h"
#include "OperationRuns.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class VLMFolderSyncFixture : public VLMStoreFixture {
 protected:
  using Transaction = nova::data::Transaction;

  struct Box {
    std::string mail;
    VLMShadowRef<VLMAccount> account;
    std::map<folder_type, VLMShadowRef<VLMFolder>> folders;

    VLMAccount in(Transaction& t) const { return account.in(t); }
    VLMFolder folder(Transaction& t, folder_type type) const { return folders.at(type).in(t); }
  };

  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    const std::vector<folder_type> system = {folder_type::inbox, folder_type::starred, folder_type::sent,
                                             folder_type::draft, folder_type::spam,    folder_type::trash,
                                             folder_type::all_mail};
    std::vector<folder_type> without_spam = system;
    std::erase(without_spam, folder_type::spam);
    std::vector<folder_type> with_label = system;
    with_label.push_back(folder_type::generic);
    stack->perform_sync([&](Transaction& t) {
      unified = make_account(t, "all", account_type::all, account_state::enabled, -1, system);
      dan = make_account(t, "dan@example.com", account_type::gmail, account_state::disabled, 0, system);
      ann = make_account(t, "ann@example.com", account_type::gmail, account_state::enabled, 1, with_label);
      ben = make_account(t, "ben@example.com", account_type::gmail, account_state::enabled, 2, without_spam);
      cat = make_account(t, "cat@example.com", account_type::gmail, account_state::enabled, 3, system);
      alias = make_account(t, "ann@work.example.com", account_type::gmail, account_state::enabled, 4, system);
      alias.in(t).set_alias(1);
    });
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }

  // Runs the operation alone and waits until it has finished.
  template <class Op>
  std::shared_ptr<Op> run(std::shared_ptr<Op> op) {
    return run_alone_on(queue, std::move(op));
  }

  Box unified, dan, ann, ben, cat, alias;
  nova::OperationQueue queue{"sync-fixture"};

 private:
  Box make_account(Transaction& t, const std::string& mail, account_type type, account_state state, int order,
                   const std::vector<folder_type>& types) {
    Box box;
    box.mail = mail;
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(mail);
    account.set_accountType(raw_value(type));
    account.set_accountState(raw_value(state));
    account.set_order(static_cast<std::int16_t>(order));
    box.account = VLMShadowRef<VLMAccount>(account);
    for (folder_type kind : types) {
      VLMFolder folder = VLMFolder::create(t);
      folder.set_account(account);
      folder.set_folderType(raw_value(kind));
      folder.set_gmailLabelId(label_id(kind));
      folder.set_path(label_id(kind));
      if (kind != folder_type::generic) folder.set_folder_visible(1);
      box.folders[kind] = VLMShadowRef<VLMFolder>(folder);
    }
    return box;
  }

  static std::string label_id(folder_type type) {
    switch (type) {
      case folder_type::inbox: return "INBOX";
      case folder_type::starred: return "STARRED";
      case folder_type::sent: return "SENT";
      case folder_type::draft: return "DRAFT";
      case folder_type::spam: return "SPAM";
      case folder_type::trash: return "TRASH";
      case folder_type::all_mail: return "ALL MAIL";
      default: return "Label_1";
    }
  }
};

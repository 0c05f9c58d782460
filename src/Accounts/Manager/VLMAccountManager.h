// The process-wide owner of the current selection (account, folder of that account, threads of
// the message list). Every screen that shows or changes the selection goes through it; after
// each change it tells its listeners with one account_manager_did_change. It remembers the last
// selected account under the user-defaults key "last_email", answers the account lists other
// parts ask for (from a live list of every account), and owns the serial queue on which account
// changes run one at a time.
//
// Selection, lists and events belong to the main thread; only the account-change calls
// (VLMAccountChanges.cpp) may be made elsewhere. Other threads read the selected folder from the
// copy the manager publishes at every change (`published_folder`).
#pragma once

#include "Accounts/Manager/VLMAccountDetailUpdate.h"
#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Accounts/Manager/VLMFolderRefreshProtocol.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Dispatch/MulticastDelegate.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Selection/VLMPublishedFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMAccountShadow;
class VLMAddAccountCreateViewControllerProtocol;
namespace nova {
class UserDefaults;
}
namespace nova::data {
class ListMonitor;
class Stack;
}  // namespace nova::data

// The account manager as the account operations hold it (a marker; they call the manager).
class VLMAccountManagerProtocol {
 public:
  virtual ~VLMAccountManagerProtocol() = default;
};

class VLMAccountManager : public VLMAccountManagerProtocol, public std::enable_shared_from_this<VLMAccountManager> {
 public:
  // The process-wide manager (on the standard user defaults, publishing to
  // VLMPublishedFolder::shared()).
  static std::shared_ptr<VLMAccountManager> shared();
  // A manager of its own (tests), publishing to `published` or, without one, to a copy of its
  // own. Every manager reads and writes the default data stack.
  explicit VLMAccountManager(nova::UserDefaults& defaults, std::shared_ptr<VLMPublishedFolder> published = nullptr);
  ~VLMAccountManager() override;

  // The manager behind an operation's `xaccount_protocol`, or null.
  static VLMAccountManager* from(VLMAccountManagerProtocol* manager);

  // ---- Selection (main thread) ----
  VLMAccountRef my_selected_account;
  VLMFolderRef my_selected_folder;  // changed only through the select calls, which publish it
  VLMThreadRefs my_selected_threads;
  // The selected folder for other threads: set on the main thread with every change of
  // my_selected_folder, read anywhere.
  const std::shared_ptr<VLMPublishedFolder> published_folder;

  void select_account(const VLMAccountRef& account, bool reveal);
  void select_folder(const VLMFolderRef& folder, bool reveal);
  void select_threads(const VLMThreadRefs& threads, bool reveal);
  // Writes the account's mail under "last_email" (nothing for an absent account or mail).
  void store_last_email(const VLMAccountRef& account);

  nova::MulticastDelegate<VLMAccountManagerEventProtocol> multi_delegate;
  const std::string x_last_email_key = "last_email";

  // The refresh cycle, when it runs; folder selections ask it for a refresh.
  void set_refresher(std::shared_ptr<VLMFolderRefreshProtocol> refresher);

  // ---- Account lists (main thread; read from `monitor`) ----
  // Every account but the aliases, by `order` (the unified account first unless left out).
  std::vector<VLMAccountRef> accounts(bool exclude_unified);
  // The enabled ones of accounts().
  std::vector<VLMAccountRef> enabled_accounts(bool exclude_unified);
  // The first non-alias account whose mail equals `mail` exactly.
  VLMAccountRef account_with_mail(const std::string& mail);
  // The live list of every account (aliases and the unified account included) by `order`.
  const std::shared_ptr<nova::data::ListMonitor>& monitor();

  // ---- Account changes (VLMAccountChanges.cpp) ----
  nova::OperationQueue account_queue{"account_queue", 1};
  nova::OperationQueue alias_queue{"alias_queue", 1};

  // The completion runs on the thread that finishes the change, with its error or nothing.
  using Completion = std::function<void(std::optional<VLMError>)>;
  void enable_account(const VLMAccountRef& account, account_state state, Completion completion);
  void remove_account(const VLMAccountRef& account, Completion completion);
  void update_account(std::shared_ptr<VLMAccountDetailUpdate> bag, Completion completion);
  void push_account(std::shared_ptr<VLMAccountShadow> shadow, Completion completion);
  void add_account(std::optional<std::string> mail,
                   std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller,
                   Completion completion);

  nova::UserDefaults& defaults() const { return defaults_; }
  // The default data stack (null before the store is open).
  static std::shared_ptr<nova::data::Stack> stack();

 private:
  void send(account_manager_change kind, bool reveal);
  // Sets my_selected_folder and publishes it.
  void set_selected_folder(const VLMFolderRef& folder);
  // Writes the mail under "last_email" and synchronises; nothing without one.
  void write_last_email(const std::optional<std::string>& mail);
  // Reads the main thread's view of the store; absent without a stack.
  template <class F>
  auto read(F&& body);

  nova::UserDefaults& defaults_;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  std::shared_ptr<VLMFolderRefreshProtocol> refresher_;
};

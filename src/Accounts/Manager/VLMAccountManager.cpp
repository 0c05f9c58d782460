/*
 * Keeps the current selection and answers the account lists. A selection call looks up what it
 * needs in the store, updates the selection fields, and only then tells the listeners, so that
 * they see a consistent state. Selecting an account normally ends in selecting its inbox, which
 * sends the event in its place. Store errors during a selection are logged and do not stop it,
 * whereas the list calls pass them on. The lists are filtered from one live monitor that is
 * created at first use.
 */
#include "Accounts/Manager/VLMAccountManager.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/StoreError.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

#include <stdexcept>

using nova::data::Key;

namespace {

// One row of the account list as the list operations read it.
struct AccountRow {
  // Plain values copied out of the store objects, so that the lists can be filtered after the read
  // has ended.
  VLMAccountRef account;
  bool alias = false;
  bool unified = false;
  bool enabled = false;
  std::optional<std::string> mail;
};

}  // namespace

std::shared_ptr<VLMAccountManager> VLMAccountManager::shared() {
  // Built once, at the first call, even when several threads arrive together. It must be a
  // shared_ptr because the account changes call shared_from_this.
  static const std::shared_ptr<VLMAccountManager> manager =
      std::make_shared<VLMAccountManager>(nova::UserDefaults::standard(), VLMPublishedFolder::shared());
  return manager;
}

VLMAccountManager::VLMAccountManager(nova::UserDefaults& defaults, std::shared_ptr<VLMPublishedFolder> published)
    : published_folder(published ? std::move(published) : std::make_shared<VLMPublishedFolder>()), defaults_(defaults) {}

VLMAccountManager::~VLMAccountManager() = default;

VLMAccountManager* VLMAccountManager::from(VLMAccountManagerProtocol* manager) {
  // Gives null for a null pointer as well as for another implementation of the protocol.
  return dynamic_cast<VLMAccountManager*>(manager);
}

std::shared_ptr<nova::data::Stack> VLMAccountManager::stack() { return nova::data::Stack::default_stack(); }

void VLMAccountManager::set_refresher(std::shared_ptr<VLMFolderRefreshProtocol> refresher) {
  refresher_ = std::move(refresher);
}

// Throws StoreError when there is no stack, so callers keep it inside a try block. The return type
// is deduced from the body, which is why this definition has to stand above its uses.
template <class F>
auto VLMAccountManager::read(F&& body) {
  auto current = stack();
  if (!current) throw nova::data::StoreError(nova::data::StoreErrorCode::misuse, "no data stack");
  return nova::data::ReadContext(current).read(std::forward<F>(body));
}

void VLMAccountManager::send(account_manager_change kind, bool reveal) {
  // The fields as they are now; a listener may change the selection while it is told.
  const VLMAccountRef account = my_selected_account;
  const VLMFolderRef folder = my_selected_folder;
  const VLMThreadRefs threads = my_selected_threads;
  multi_delegate.invoke([&](VLMAccountManagerEventProtocol& listener) {
    listener.account_manager_did_change(account, folder, threads, kind, reveal);
  });
}

// The field and the published copy are set together here; setting the field alone would leave
// other threads with the former folder.
void VLMAccountManager::set_selected_folder(const VLMFolderRef& folder) {
  my_selected_folder = folder;
  published_folder->set_folder(folder);
}

void VLMAccountManager::write_last_email(const std::optional<std::string>& mail) {
  if (!mail) return;
  defaults_.set_string(x_last_email_key, *mail);
  defaults_.synchronize();
}

void VLMAccountManager::store_last_email(const VLMAccountRef& account) {
  if (!account) return;
  try {
    write_last_email(read([&](nova::data::Transaction& t) -> std::optional<std::string> {
      VLMAccount entity = account.in(t);
      return entity ? entity.mail() : std::nullopt;
    }));
  } catch (const std::exception& error) {
    log_error(std::string("store_last_email ") + error.what());
  }
}

// Makes the folder current, and its owner the current account. An empty folder clears folder and
// threads but keeps the account.
void VLMAccountManager::select_folder(const VLMFolderRef& folder, bool reveal) {
  if (!folder) {
    set_selected_folder(VLMFolderRef());
    my_selected_threads.clear();
    send(account_manager_change::folder, reveal);
    return;
  }
  // Selecting the same folder again sends no event, keeps the selected threads and asks for no
  // refresh.
  if (my_selected_folder && my_selected_folder.id() == folder.id()) return;

  // Both stay empty when the folder cannot be resolved or the read fails. The folder is selected
  // all the same, then without an account, and the remembered address is not touched.
  VLMAccountRef owner;
  std::optional<std::string> owner_mail;
  try {
    read([&](nova::data::Transaction& t) {
      VLMFolder entity = folder.in(t);
      VLMAccount account = entity ? entity.account() : VLMAccount();
      if (!account) return;
      owner = VLMAccountRef(account);
      owner_mail = account.mail();
    });
  } catch (const std::exception& error) {
    log_error(std::string("select_folder ") + error.what());
  }
  set_selected_folder(folder);
  my_selected_account = owner;
  my_selected_threads.clear();
  write_last_email(owner_mail);
  send(account_manager_change::folder, reveal);
  // Comes after the event, so listeners already show the folder when its refresh is requested.
  if (refresher_ && refresher_->cycle_active()) refresher_->refresh_folder(folder);
}

void VLMAccountManager::select_account(const VLMAccountRef& account, bool reveal) {
  if (!account) {
    set_selected_folder(VLMFolderRef());
    my_selected_threads.clear();
    // Two events are sent: the folder event never asks for a reveal, and the account event carries
    // the caller's wish.
    send(account_manager_change::folder, false);
    send(account_manager_change::account, reveal);
    return;
  }

  // Already showing one of this account's folders: nothing to do.
  if (my_selected_account && my_selected_account.id() == account.id() && my_selected_folder) {
    bool folder_of_account = false;
    try {
      folder_of_account = read([&](nova::data::Transaction& t) {
        VLMFolder folder = my_selected_folder.in(t);
        return folder && folder.account() && folder.account().object_id() == account.id();
      });
    } catch (const std::exception& error) {
      log_error(std::string("select_account ") + error.what());
    }
    // A failed lookup leaves the flag false, so the account is then selected afresh.
    if (folder_of_account) return;
  }

  my_selected_account = account;
  my_selected_threads.clear();

  VLMFolderRef inbox;
  std::optional<std::string> mail;
  try {
    read([&](nova::data::Transaction& t) {
      VLMAccount entity = account.in(t);
      if (!entity) return;
      mail = entity.mail();
      // The account condition is needed because other accounts have folders of the inbox type too.
      VLMFolder folder = VLMFolder::fetch_one(
          t, VLMFolder::request().where(Key("account") == entity.object() &&
                                        Key("folderType") == static_cast<int>(folder_type::inbox)));
      if (folder) inbox = VLMFolderRef(folder);
    });
  } catch (const std::exception& error) {
    log_error(std::string("select_account ") + error.what());
  }
  write_last_email(mail);
  // select_folder sets the owner again and sends an event of kind folder; the account event below
  // is for an account without a readable inbox.
  if (inbox) {
    select_folder(inbox, false);
    return;
  }
  send(account_manager_change::account, reveal);
}

void VLMAccountManager::select_threads(const VLMThreadRefs& threads, bool reveal) {
  // Compares ids position by position, so 1, 2 and 2, 1 count as different selections. The sizes
  // must be compared first, because this form of std::equal reads as many elements from the second
  // range as the first one has.
  const bool same = threads.size() == my_selected_threads.size() &&
                    std::equal(threads.begin(), threads.end(), my_selected_threads.begin(),
                               [](const VLMThreadRef& a, const VLMThreadRef& b) { return a.id() == b.id(); });
  if (same) return;
  my_selected_threads = threads;
  send(account_manager_change::threads, reveal);
}

// Creates the monitor at the first call and keeps it. Without a stack it throws and stores
// nothing, so a later call can still succeed once the store is open.
const std::shared_ptr<nova::data::ListMonitor>& VLMAccountManager::monitor() {
  if (!monitor_) {
    auto current = stack();
    if (!current) throw nova::data::StoreError(nova::data::StoreErrorCode::misuse, "no data stack");
    monitor_ = nova::data::ListMonitor::make(current, VLMAccount::request().order_by("order", true));
  }
  return monitor_;
}

namespace {

// Copies the complete list in monitor order, which the list calls below rely on for their own
// order.
std::vector<AccountRow> read_rows(nova::data::ListMonitor& monitor) {
  std::vector<AccountRow> rows;
  monitor.read_rows(0, monitor.count(), [&](std::vector<nova::data::Object>& objects) {
    rows.reserve(objects.size());
    for (const nova::data::Object& object : objects) {
      VLMAccount account(object);
      AccountRow row;
      row.account = VLMAccountRef(account);
      // Only the value 1 marks an alias.
      row.alias = account.alias() == 1;
      row.unified = account.accountType() == static_cast<int>(account_type::all);
      row.enabled = account.accountState() == static_cast<int>(account_state::enabled);
      row.mail = account.mail();
      rows.push_back(std::move(row));
    }
  });
  return rows;
}

}  // namespace

std::vector<VLMAccountRef> VLMAccountManager::accounts(bool exclude_unified) {
  std::vector<VLMAccountRef> list;
  for (const AccountRow& row : read_rows(*monitor())) {
    if (row.alias || (exclude_unified && row.unified)) continue;
    list.push_back(row.account);
  }
  return list;
}

// The state test applies to the unified account too: it is listed only when it is enabled and not
// excluded.
std::vector<VLMAccountRef> VLMAccountManager::enabled_accounts(bool exclude_unified) {
  std::vector<VLMAccountRef> list;
  for (const AccountRow& row : read_rows(*monitor())) {
    if (row.alias || (exclude_unified && row.unified) || !row.enabled) continue;
    list.push_back(row.account);
  }
  return list;
}

// The comparison is case-sensitive. Accounts without a mail are passed over, the lowest `order`
// wins among equal addresses, and an empty reference means that none matched.
VLMAccountRef VLMAccountManager::account_with_mail(const std::string& mail) {
  for (const AccountRow& row : read_rows(*monitor())) {
    if (!row.alias && row.mail && *row.mail == mail) return row.account;
  }
  return VLMAccountRef();
}

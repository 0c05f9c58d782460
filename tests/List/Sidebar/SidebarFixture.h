// The folders sidebar over a test store: the unified account, A and B (enabled), a disabled C
// and an alias of A, each with folders; an account manager of its own, a stand-in refresh
// cycle, and the sidebar controller on a stand-in host with time on a manual clock.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "List/Sidebar/OVLAccountFoldersWrapperController.h"
#include "List/Sidebar/OVLFolderTableCellView.h"
#include "List/Sidebar/VLMFolderViewController.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Sync/support/StandInRefreshCycle.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "support/LayerRig.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

// The controller with its host layer made on the stand-in host, as the view's load would.
class HostedSidebar : public VLMFolderViewController {
 public:
  using VLMFolderViewController::VLMFolderViewController;
  void host_on(const std::shared_ptr<nova::layer::Host>& host, const nova::layer::Rect& bounds) {
    make_host_layer(host, bounds);
    my_host_layer->set_host(host);
    dark_mode = host->dark_appearance();
    apply_appearance();
    install_accordion();
  }
  // Rebuilds so far.
  int reloads = 0;
  void reload_accordion() override {
    ++reloads;
    VLMFolderViewController::reload_accordion();
  }
};

// The folder types of an account's visible folders in the order the sidebar lists them.
inline const std::vector<folder_type>& sidebar_folder_order() {
  static const std::vector<folder_type> order = {
      folder_type::inbox,   folder_type::starred,  folder_type::sent,     folder_type::draft,
      folder_type::spam,    folder_type::trash,    folder_type::unread,   folder_type::important,
      folder_type::all_mail, folder_type::personal, folder_type::updates, folder_type::social,
      folder_type::promotions, folder_type::forums};
  return order;
}

class SidebarFixture : public LayerRig {
 protected:
  static constexpr double sidebar_width = 250;
  static constexpr double sidebar_height = 700;

  void SetUp() override {
    nova::data::StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(scratch.path() / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key));
    nova::data::Stack::set_default_stack(stack);
    manager = std::make_shared<VLMAccountManager>(defaults);
  }
  void TearDown() override {
    sidebar.reset();
    manager.reset();
    nova::layer::AnimationDriver::shared().step();
    nova::drain_main_queue();
    nova::data::Stack::set_default_stack(nullptr);
  }

  VLMSidebarServices services() { return {manager, cycle.refresh(), stack}; }

  // An account (an alias when `alias_of` is given) with the folders of `types` (labels at `labels`).
  VLMAccountRef add_account(std::optional<std::string> mail, int order, account_type type = account_type::gmail,
                            account_state state = account_state::enabled, std::vector<folder_type> types = {},
                            std::vector<std::string> labels = {}, VLMAccountRef alias_of = {}) {
    return stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = alias_of ? VLMAccount(VLMAlias::create(t).object()) : VLMAccount::create(t);
      if (alias_of) {
        VLMAlias(account.object()).set_account(alias_of.in(t));
        account.set_alias(1);
      }
      account.set_mail(mail);
      account.set_order(static_cast<std::int16_t>(order));
      account.set_accountType(raw_value(type));
      account.set_accountState(raw_value(state));
      // Stored out of order: the list sorts them.
      std::vector<folder_type> shuffled(types.rbegin(), types.rend());
      for (folder_type kind : shuffled) make_folder(t, account, kind, std::nullopt, 1);
      for (const std::string& path : labels) make_folder(t, account, folder_type::generic, path, 1);
      return VLMAccountRef(account);
    });
  }
  static VLMFolder make_folder(nova::data::Transaction& t, const VLMAccount& account, folder_type kind,
                               std::optional<std::string> path, int visible) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(account);
    folder.set_folderType(raw_value(kind));
    folder.set_path(path ? *path : "F" + std::to_string(raw_value(kind)));
    folder.set_folder_visible(static_cast<std::int16_t>(visible));
    return folder;
  }

  // The store of the brief: the unified account, A and B enabled, C disabled, an alias of A.
  void seed() {
    unified = add_account("all", -1, account_type::all, account_state::enabled,
                          {folder_type::inbox, folder_type::starred});
    a = add_account("a@example.com", 1, account_type::gmail, account_state::enabled, sidebar_folder_order(),
                    {"Zeta", "Alpha/Sub", "Alpha"});
    b = add_account("b@example.com", 2, account_type::gmail, account_state::enabled,
                    {folder_type::inbox, folder_type::sent});
    c = add_account("c@example.com", 3, account_type::gmail, account_state::disabled, {folder_type::inbox});
    alias = add_account("alias@example.com", 4, account_type::gmail, account_state::enabled, {}, {}, a);
  }

  // The folder of that type of an account.
  VLMFolderRef folder_of(const VLMAccountRef& account, folder_type kind, std::optional<std::string> path = {}) {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
      for (const VLMFolder& folder : account.in(t).folders()) {
        if (folder.folderType() == raw_value(kind) && (!path || folder.path() == path)) return VLMFolderRef(folder);
      }
      return VLMFolderRef();
    });
  }

  // The sidebar shown and started.
  HostedSidebar& start_sidebar(double height = sidebar_height) {
    sidebar = std::make_shared<HostedSidebar>(services());
    sidebar->host_on(host, {0, 0, sidebar_width, height});
    sidebar->start();
    commit_built();
    return *sidebar;
  }
  // Lets the animations run to their ends.
  void finish_animations() { frame_after(1.0); }

  OVLAccordionView& accordion() { return *sidebar->accordion_view(); }
  std::size_t element_count() { return accordion().element_wrappers.size(); }
  std::shared_ptr<OVLAccountFoldersWrapperController> element(std::size_t index) {
    return std::dynamic_pointer_cast<OVLAccountFoldersWrapperController>(accordion().element_wrappers.at(index)->element);
  }
  bool expanded(std::size_t index) { return accordion().element_wrappers.at(index)->expanded_accorddion; }
  std::vector<std::string> header_texts() {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < element_count(); ++i) texts.push_back(element(i)->header()->account_label()->text_layer->text());
    return texts;
  }
  // The row layers of an element's table in row order.
  static std::vector<std::shared_ptr<OVLRowView>> rows_of(OVLAccountFoldersWrapperController& shown) {
    auto rows = shown.table_view->row_views;
    std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x->row() < y->row(); });
    return rows;
  }
  // The names the rows show, in row order.
  static std::vector<std::string> row_names(OVLAccountFoldersWrapperController& shown) {
    std::vector<std::string> names;
    for (const auto& row : rows_of(shown)) {
      if (auto* folder_row = dynamic_cast<OVLFolderTableCellView*>(row.get())) {
        names.push_back(folder_row->folder_label->text_layer->text());
      }
    }
    return names;
  }
  // The rows shown as selected.
  static std::vector<std::int64_t> highlighted(OVLAccountFoldersWrapperController& shown) {
    return {shown.table_view->selected_rows.begin(), shown.table_view->selected_rows.end()};
  }

  LogCapture log;
  ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  std::shared_ptr<nova::data::Stack> stack;
  std::shared_ptr<VLMAccountManager> manager;
  StandInRefreshCycle cycle;
  std::shared_ptr<HostedSidebar> sidebar;
  VLMAccountRef unified, a, b, c, alias;
};

}  // namespace nova::test

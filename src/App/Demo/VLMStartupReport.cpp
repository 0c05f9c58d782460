#include "App/Demo/VLMStartupReport.h"

#include "Accounts/SignIn/VLMAddAccountViewController.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/UI/WindowScreenshot.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Queries/VLMFolderQueryUtility.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

VLMStartupReport::VLMStartupReport(std::shared_ptr<VLMAppDelegate> delegate, bool headless_demo,
                                   std::optional<std::filesystem::path> screenshot)
    : delegate_(std::move(delegate)), headless_demo_(headless_demo), screenshot_(std::move(screenshot)) {}

void VLMStartupReport::start() {
  VLMAccountManager::shared()->multi_delegate.add(shared_from_this());
  auto self = shared_from_this();
  VLMAppCycleManager::shared()->notify_first_sync([self](std::optional<VLMError> error) { self->report_sync(error); });
  Glib::signal_timeout().connect([self] { return self->poll(); }, 250);
}

std::vector<std::string> VLMStartupReport::sync_lines() {
  auto stack = VLMAccountManager::stack();
  if (!stack) return {};
  return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
    std::vector<std::string> lines;
    const auto enabled = VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, false);
    for (const VLMAccount& account : VLMAccount::fetch(t, enabled.request(VLMAccount::entity()))) {
      const auto sidebar = VLMFolderQueryUtility::folder_list_clauses(account, 2);
      for (const VLMFolder& folder : VLMFolder::fetch(t, sidebar.request(VLMFolder::entity()))) {
        lines.push_back("synced " + account.mail().value_or("?") + " " + folder.path().value_or("?") + ": " +
                        std::to_string(folder.threads_count()) + " threads stored, Gmail " +
                        std::to_string(folder.gmailThreadsTotal()) + " threads, " +
                        std::to_string(folder.gmailThreadsUnread()) + " unread");
      }
    }
    return lines;
  });
}

void VLMStartupReport::report_sync(const std::optional<VLMError>& error) {
  for (const std::string& line : sync_lines()) say(line);
  say(error ? "sync failed: " + error->text() : std::string("sync done"));
  sync_reported_ = true;
}

std::string VLMStartupReport::selection_line(const VLMAccountManager& manager) {
  auto stack = VLMAccountManager::stack();
  if (!stack || !manager.my_selected_account) return "nothing selected";
  return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
    VLMAccount account = manager.my_selected_account.in(t);
    VLMFolder folder = manager.my_selected_folder.in(t);
    std::string line = "selected " + (account ? account.mail().value_or("?") : std::string("?"));
    if (folder) line += " " + folder.path().value_or("?");
    return line;
  });
}

void VLMStartupReport::account_manager_did_change(const VLMAccountRef&, const VLMFolderRef& folder, const VLMThreadRefs&,
                                                  account_manager_change kind, bool) {
  if (kind != account_manager_change::threads && folder) say(selection_line(*VLMAccountManager::shared()));
}

bool VLMStartupReport::poll() {
  if (!sign_in_seen_ && delegate_->my_add_account_controller) {
    sign_in_seen_ = true;
    say("sign-in window shown");
  }
  if (welcome_seen_) return false;
  for (const auto& controller : VLMPresenterUtility::presented_window_controllers()) {
    auto sheet = std::dynamic_pointer_cast<VLMAddAccountViewController>(controller->content_view_controller());
    Gtk::Window* window = controller->window();
    if (!sheet || !window || !window->get_mapped()) continue;
    if (++welcome_polls_ < 4) return true;  // let it draw
    welcome_seen_ = true;
    say("welcome sheet shown");
    if (headless_demo_) {
      if (screenshot_ && nova::ui::save_window_screenshot(*window, *screenshot_)) say("screenshot " + screenshot_->string());
      sheet->go_on();
    }
    return false;
  }
  return true;
}

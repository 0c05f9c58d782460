/*
 * Runs the folders sidebar: a list monitor supplies the enabled accounts, and an accordion shows
 * one wrapper element for each account read. view_did_load installs the accordion in the host
 * layer, and start then observes the monitor, becomes the accordion's delegate and loads the
 * elements. Account list changes and the ordigno notification both lead to reload_accordion, which
 * builds fresh elements instead of patching the old ones. The accordion calls back for its
 * elements and for which of them to open, and the rows' resync action is routed to the element
 * that lists the folder.
 */
#include "List/Sidebar/VLMFolderViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Utilities/Color.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Transaction.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

#include <giomm/simpleactiongroup.h>
#include <glibmm/variant.h>

#include <exception>

using nova::layer::ScopedTransaction;

namespace {

constexpr double sidebar_scale_without_window = 2.0;
constexpr double sidebar_light_brightness = 0.98;

}  // namespace

std::shared_ptr<VLMFolderViewController> VLMFolderViewController::make(VLMSidebarServices services) {
  return std::make_shared<VLMFolderViewController>(std::move(services));
}

VLMFolderViewController::VLMFolderViewController(VLMSidebarServices services) : services_(std::move(services)) {}

VLMFolderViewController::~VLMFolderViewController() {
  // The monitor knows this controller by its raw address and is shared, so it may live longer; the
  // observer has to go before the controller does.
  if (monitor_) monitor_->remove_observer(this);
}

const std::shared_ptr<OVLAccordionView>& VLMFolderViewController::accordion_view() {
  if (!accordion_view_) accordion_view_ = OVLView::make<OVLAccordionView>();
  return accordion_view_;
}

const std::shared_ptr<nova::data::ListMonitor>& VLMFolderViewController::monitor() {
  if (!monitor_) {
    // Without a data stack the monitor stays null and the next call tries again, so callers check
    // for null.
    if (auto stack = services_.data_stack()) {
      const VLMFetchClauses clauses =
          VLMAccountQueryUtility::accounts_chain(true, account_type::none, account_state::enabled, false);
      monitor_ = nova::data::ListMonitor::make(stack, clauses.request(VLMAccount::entity()));
    }
  }
  return monitor_;
}

const std::shared_ptr<Gio::SimpleActionGroup>& VLMFolderViewController::menu_actions() {
  if (!menu_actions_) {
    menu_actions_ = Gio::SimpleActionGroup::create();
    // The controller owns the group and the group owns the closure, so a strong pointer here would
    // form a cycle. shared_from_this also requires a controller already held by a shared pointer,
    // as make() gives.
    std::weak_ptr<VLMFolderViewController> weak = std::static_pointer_cast<VLMFolderViewController>(shared_from_this());
    menu_actions_->add_action_with_parameter(
        OVLAccountFoldersWrapperController::resync_action_name, Glib::VariantType("x"),
        [weak](const Glib::VariantBase& target) {
          if (auto self = weak.lock()) self->resync_from_menu(target);
        });
  }
  return menu_actions_;
}

void VLMFolderViewController::view_did_load() {
  OVLNSViewController::view_did_load();
  // The folder rows are layers, not widgets: screen readers meet the sidebar as one tree widget
  // that announces the selected folder (its elements keep the announcement).
  if (host_view()) {
    ovl_accessibility::set_role(*host_view(), GTK_ACCESSIBLE_ROLE_TREE);
    ovl_accessibility::announce(*host_view(), vlm_localized("Folders"));
  }
  install_accordion();
}

void VLMFolderViewController::install_accordion() {
  if (!my_host_layer) return;
  const auto& accordion = accordion_view();
  auto host = my_host_layer->nsview.lock();
  accordion->nsview = host;
  accordion->set_nsview_recursively(host);
  // A missing host and a host without a window scale both end in the fallback of 2.
  auto scale = host ? host->window_scale() : std::nullopt;
  accordion->set_contents_scale(scale.value_or(sidebar_scale_without_window));
  accordion->dark_mode = accordion->is_dark_mode();
  accordion->set_frame(my_host_layer->bounds());
  accordion->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  my_host_layer->add_sub_view(accordion);

  if (auto* widget = host_view()) {
    // The group's prefix and the action's name together form "sidebar.resync_folder". One group on
    // the host widget serves the menus of all the elements.
    widget->insert_action_group(OVLAccountFoldersWrapperController::resync_action_group, menu_actions());
  }

  std::weak_ptr<VLMFolderViewController> weak = std::static_pointer_cast<VLMFolderViewController>(shared_from_this());
  ordigno_observation_ = nova::NotificationCenter::default_center().add_observer(
      vlm_pref::ordigno, nullptr, [weak](const nova::Notification&) {
        // On the main thread the reload runs within this callback; from another thread it is
        // queued, and the controller may be gone by the time it runs, hence the second weak lock.
        if (nova::is_main_thread()) {
          if (auto self = weak.lock()) self->ordigno();
          return;
        }
        // Only the main queue takes the controller: it must never end on another thread.
        nova::DispatchQueue::main()->async([weak] {
          if (auto self = weak.lock()) self->ordigno();
        });
      });
}

void VLMFolderViewController::ordigno() { reload_accordion(); }

void VLMFolderViewController::start() {
  OVLNSViewController::start();
  if (const auto& accounts = monitor()) accounts->add_observer(this);
  // The delegate is set before the reload because the accordion gets its elements from it. The
  // cast passes through this class, as the protocol is a separate base that the shared_from_this
  // type does not lead to directly.
  accordion_view()->accordion_delegatex =
      std::static_pointer_cast<OVLAccordionViewProtocol>(std::static_pointer_cast<VLMFolderViewController>(shared_from_this()));
  reload_accordion();
}

void VLMFolderViewController::reload_accordion() {
  const auto& accordion = accordion_view();
  ScopedTransaction transaction(true);
  accordion->reload_elements();
  // New elements start from the top of the list; without a valid point the scroll position is left
  // alone.
  if (auto point = accordion->scroll_view->clamped_scroll_point(0, 0)) {
    ScopedTransaction nested(true);
    accordion->scroll_view->set_scroll_origin(scroll_source::code, false, point->x, point->y);
    accordion->scroll_view->update_knobs();
  }
  accordion->update_content_size();
}

void VLMFolderViewController::list_did_change(nova::data::ListMonitor&) {
  // While needs_refresh is false, a change in the account list leaves the accordion as it is.
  if (needs_refresh) reload_accordion();
}

void VLMFolderViewController::apply_background() {
  if (!my_host_layer) return;
  if (dark_mode) {
    my_host_layer->set_background_color(nova::layer::Rgba::clear());
    return;
  }
  // With no saturation the hue has no effect, so each channel is 0.98, about 250 of 255.
  const nova::Color grey = nova::Color::hsb(0, 0, sidebar_light_brightness);
  my_host_layer->set_background_color({grey.red, grey.green, grey.blue, grey.alpha});
}

std::vector<std::shared_ptr<OVLAccordionElementProtocol>> VLMFolderViewController::accordion_elements() {
  std::vector<std::shared_ptr<OVLAccordionElementProtocol>> elements;
  const auto& accounts = monitor();
  if (!accounts) return elements;
  std::vector<VLMAccountRef> listed;
  try {
    // The read collects references, and the elements are made after it has ended, since making one
    // reads the account from the stack itself. If the read throws, the accounts collected so far
    // still get their elements.
    accounts->read_rows(0, accounts->count(), [&](std::vector<nova::data::Object>& objects) {
      for (const auto& object : objects) listed.emplace_back(VLMAccount(object));
    });
  } catch (const std::exception& error) {
    log_error(std::string("account_wrappers ") + error.what());
  }
  elements.reserve(listed.size());
  for (const auto& account : listed) elements.push_back(OVLAccountFoldersWrapperController::make(account, services_));
  return elements;
}

bool VLMFolderViewController::accordion_should_expand(OVLAccordionElementProtocol& element) {
  auto* wrapper = dynamic_cast<OVLAccountFoldersWrapperController*>(&element);
  if (!wrapper) return false;
  const VLMAccountRef selected = services_.manager()->my_selected_account;
  std::optional<std::string> selected_mail;
  auto stack = services_.data_stack();
  if (selected && stack) {
    try {
      selected_mail = nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<std::string> {
        // The reference is resolved inside this transaction and gives null when the account no
        // longer exists, which leaves the mail unset.
        VLMAccount account = selected.in(t);
        return account ? account.mail() : std::nullopt;
      });
    } catch (const std::exception& error) {
      log_error(std::string("is_selected_account_wrapper ") + error.what());
    }
  }
  // Elements are matched by mail, using the one read when the element was made. With nothing
  // selected, or after a failed read, the selected mail is none and an element that has a mail
  // stays closed.
  return wrapper->account().mail == selected_mail;
}

void VLMFolderViewController::resync_from_menu(const Glib::VariantBase& target) {
  // The target holds only the folder's row, not its account, so the elements are asked in turn
  // until one resyncs it. A target no element lists ends the loop without effect.
  for (const auto& wrapper : accordion_view()->element_wrappers) {
    auto element = std::dynamic_pointer_cast<OVLAccountFoldersWrapperController>(wrapper->element);
    if (element && element->resync_folder(target)) return;
  }
}

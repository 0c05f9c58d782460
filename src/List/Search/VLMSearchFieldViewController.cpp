#include "List/Search/VLMSearchFieldViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Logging/VLMLog.h"
#include "List/Search/VLMSearchField.h"
#include "List/Search/VLMSearchSuggestionWindowController.h"
#include "List/Search/VLMSearchUtility.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/spinner.h>

namespace {

constexpr int inbox_folder_type = 1;

std::optional<search_field_command> command_of_key(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return search_field_command::move_up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return search_field_command::move_down;
    case GDK_KEY_Escape:
      return search_field_command::cancel;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return search_field_command::insert_newline;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      return search_field_command::insert_tab;
    default:
      return std::nullopt;
  }
}

// Runs `body` with the box on the main queue: at once on the main thread, else later.
template <class Body>
void on_main(VLMSearchFieldViewController& box, Body body) {
  if (nova::is_main_thread()) {
    body(box);
    return;
  }
  std::weak_ptr<VLMViewController> weak = box.weak_from_this();
  nova::DispatchQueue::main()->async([weak, body] {
    if (auto self = std::static_pointer_cast<VLMSearchFieldViewController>(weak.lock())) body(*self);
  });
}

}  // namespace

std::shared_ptr<VLMSearchFieldViewController> VLMSearchFieldViewController::make() {
  return std::make_shared<VLMSearchFieldViewController>(VLMAccountManager::shared(), VLMSearchHelperServices::make_default());
}

VLMSearchFieldViewController::VLMSearchFieldViewController(std::shared_ptr<VLMAccountManager> account_manager,
                                                           std::shared_ptr<VLMSearchHelperServices> helper_services)
    : search_field(Gtk::make_managed<VLMSearchField>()),
      search_spinner(Gtk::make_managed<Gtk::Spinner>()),
      account_manager_(std::move(account_manager)),
      helper_services_(std::move(helper_services)) {}

VLMSearchFieldViewController::~VLMSearchFieldViewController() {
  if (pending_change_) pending_change_->cancel();
  if (pending_prefill_) pending_prefill_->cancel();
  // The suggestions hang on the field: they go first.
  search_suggestion_window_controller.reset();
  closed_controllers_.clear();
  if (!search_field->get_parent()) delete search_field;  // never placed: still ours to free
  if (!search_spinner->get_parent()) delete search_spinner;
}

VLMMacSearchHelper& VLMSearchFieldViewController::search_helper() {
  if (!search_helper_) {
    search_helper_ = std::make_unique<VLMMacSearchHelper>(helper_services_);
    search_helper_->current_search_info = nullptr;
    if (auto self = std::dynamic_pointer_cast<VLMSearchFieldViewController>(shared_from_this())) {
      search_helper_->search_multi_delegate.add(std::static_pointer_cast<VLMSearchHelperEventProtocol>(self));
    }
  }
  return *search_helper_;
}

void VLMSearchFieldViewController::setup_view() {
  auto self = std::dynamic_pointer_cast<VLMSearchFieldViewController>(shared_from_this());
  auto& root = dynamic_cast<VLMControllerView&>(view());

  search_field->search_field_delegatex = std::static_pointer_cast<VLMSearchFieldProtocol>(self);
  search_field->signal_changed().connect([this] {
    if (!setting_text_) x_search();
  });
  search_field->on_cancel = [this] { x_cancel_search(); };
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        const std::optional<search_field_command> command = command_of_key(keyval);
        return command && handle_field_command(*command);
      },
      false);
  search_field->add_controller(keys);
  root.add_subview(*search_field);
  pin_right(*search_field, 30);
  pin_top(*search_field, 1);
  pin_bottom(*search_field, 1);
  pin_width(*search_field, 300);

  search_spinner->set_visible(false);
  root.add_subview(*search_spinner);
  center_y_in_superview(*search_spinner);
  pin_right(*search_spinner, 5);

  if (account_manager_) account_manager_->multi_delegate.add(std::static_pointer_cast<VLMAccountManagerEventProtocol>(self));
}

void VLMSearchFieldViewController::activate_search(const std::optional<std::string>& text) {
  close_suggestion_window();
  view();
  search_field->force_accept_first_responder = true;
  search_field->become_first_responder();
  start_search();
  if (!text) return;
  // The given search is the one wanted: the folder's prefill would replace it.
  if (pending_prefill_) {
    pending_prefill_->cancel();
    pending_prefill_.reset();
  }
  set_field_text(*text);
  search_field->move_caret_to_end();
  run_search();
}

void VLMSearchFieldViewController::run_search() {
  const std::string text = search_field->get_text();
  if (last_search == text) return;
  last_search = text;
  start_search();
  start_spinner();
  VLMMacSearchHelper& helper = search_helper();
  helper.update_search_info(text, false);
  // A text equal to the current search once trimmed asks nothing new: when that search has
  // its answer already, there is nothing to wait for.
  if (helper.current_search_info && helper.current_search_info == answered_search_.lock()) stop_spinner();
}

std::optional<std::string> VLMSearchFieldViewController::prefill_folder_name() {
  if (!account_manager_ || !account_manager_->my_selected_folder) return std::nullopt;
  auto stack = VLMAccountManager::stack();
  if (!stack) return std::nullopt;
  const VLMFolderRef selected = account_manager_->my_selected_folder;
  return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<std::string> {
    VLMFolder folder = selected.in(t);
    if (!folder || folder.folderType() == inbox_folder_type) return std::nullopt;
    std::string name = VLMFolderUtility::folder_name(folder);
    if (name.empty()) return std::nullopt;
    return name;
  });
}

void VLMSearchFieldViewController::field_did_become_first_responder() {
  if (searching) return;
  if (std::optional<std::string> name = prefill_folder_name()) {
    if (pending_prefill_) pending_prefill_->cancel();
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    pending_prefill_ = nova::DispatchQueue::main()->after(prefill_delay, [weak, folder = *name] {
      if (auto self = std::static_pointer_cast<VLMSearchFieldViewController>(weak.lock())) {
        self->pending_prefill_.reset();
        self->prefill_folder_search(folder);
      }
    });
    return;
  }
  start_search();
}

void VLMSearchFieldViewController::prefill_folder_search(const std::string& name) {
  set_field_text("in: " + name + " ");
  if (search_field->has_focus_within()) search_field->move_caret_to_end();
  run_search();
}

void VLMSearchFieldViewController::start_search() {
  on_main(*this, [](VLMSearchFieldViewController& box) {
    if (box.searching) return;
    box.searching = true;
    box.search_field_multi_delegatex.invoke([](VLMSearchFieldViewControllerProtocol& l) { l.search_field_did_start_search(); });
    VLMMacSearchHelper& helper = box.search_helper();
    helper.clean_search(-1, true);
    helper.current_search_info = helper.make_search_info(std::nullopt);
    helper.notify_search_info_changed();
    if (box.account_manager_ && !box.account_manager_->my_selected_threads.empty()) {
      box.account_manager_->select_threads({}, false);
    }
  });
}

void VLMSearchFieldViewController::end_search() {
  on_main(*this, [](VLMSearchFieldViewController& box) {
    if (!box.searching) return;
    box.last_search.reset();
    box.searching = false;
    if (box.pending_change_) {
      box.pending_change_->cancel();
      box.pending_change_.reset();
    }
    VLMMacSearchHelper& helper = box.search_helper();
    helper.clean_search(-1, true);
    helper.current_search_info = nullptr;
    helper.notify_search_info_changed();
    box.set_field_text("");
    box.stop_spinner();
    box.close_suggestion_window();
    box.search_field_multi_delegatex.invoke([](VLMSearchFieldViewControllerProtocol& l) { l.search_field_did_end_search(); });
  });
}

void VLMSearchFieldViewController::start_spinner() {
  on_main(*this, [](VLMSearchFieldViewController& box) {
    if (box.spinning) return;
    box.spinning = true;
    box.search_spinner->set_visible(true);
    box.search_spinner->start();
  });
}

void VLMSearchFieldViewController::stop_spinner() {
  on_main(*this, [](VLMSearchFieldViewController& box) {
    if (!box.spinning) return;
    box.spinning = false;
    box.search_spinner->stop();
    box.search_spinner->set_visible(false);
  });
}

void VLMSearchFieldViewController::present_search_suggestion_window(const std::string& text) {
  auto self = std::dynamic_pointer_cast<VLMSearchFieldViewController>(shared_from_this());
  if (!search_suggestion_window_controller) {
    search_suggestion_window_controller = VLMSearchSuggestionWindowController::create(*search_field);
    std::weak_ptr<VLMSearchFieldViewController> weak = self;
    search_suggestion_window_controller->on_window_closed = [weak](VLMSearchSuggestionWindowController& closed) {
      if (auto box = weak.lock()) box->suggestion_window_did_close(closed);
    };
  }
  ::log_verbose("present_search_suggestion_window [" + text + "]");
  if (search_suggestion_window_controller) search_suggestion_window_controller->show_suggestions(text, self);
}

bool VLMSearchFieldViewController::handle_field_command(search_field_command command) {
  const auto& suggestions = search_suggestion_window_controller;
  switch (command) {
    case search_field_command::move_up:
      if (suggestions) suggestions->content_view_controller->select_previous_row();
      return true;
    case search_field_command::move_down:
      if (suggestions) suggestions->content_view_controller->select_next_row();
      return true;
    case search_field_command::cancel:
      // Escape closes the suggestions first; then it ends the search and leaves the field.
      if (suggestions) {
        close_suggestion_window();
      } else {
        leave_search();
      }
      return true;
    case search_field_command::insert_newline:
    case search_field_command::insert_tab:
      if (suggestions) {
        // Kept alive through the search it starts, which lets it go.
        auto chosen = suggestions;
        if (std::optional<std::string> mail = chosen->selected_mail(); mail && chosen->parent_controller.lock()) {
          activate_search("from: " + *mail);
        }
        close_suggestion_window();
      }
      return true;
  }
  return false;
}

void VLMSearchFieldViewController::x_search() {
  if (pending_change_) pending_change_->cancel();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  pending_change_ = nova::DispatchQueue::main()->after(typing_pause, [weak] {
    if (auto self = std::static_pointer_cast<VLMSearchFieldViewController>(weak.lock())) self->x_changed_search();
  });
}

void VLMSearchFieldViewController::x_changed_search() {
  pending_change_.reset();
  run_search();
}

void VLMSearchFieldViewController::x_cancel_search() { end_search(); }

void VLMSearchFieldViewController::leave_search() {
  end_search();
  // Text typed before any search ran is cleared too, and a folder prefill still to come dropped.
  for (auto* pending : {&pending_change_, &pending_prefill_}) {
    if (*pending) {
      (*pending)->cancel();
      pending->reset();
    }
  }
  if (!search_field->get_text().empty()) set_field_text("");
  if (on_search_left) on_search_left();
}

void VLMSearchFieldViewController::search_helper_did_change_search_info(const VLMSearchInfoRef& search_info) {
  search_field_multi_delegatex.invoke(
      [&](VLMSearchFieldViewControllerProtocol& l) { l.search_field_did_change_search_info(search_info); });
  if (!search_info) return;
  const std::optional<std::string> lemma = last_text_lemma(*search_info);
  if (!lemma) return;
  const std::string word = vlm_trim_white_space(*lemma);
  if (!word.empty()) present_search_suggestion_window(word);
}

void VLMSearchFieldViewController::search_helper_did_finish_search(const VLMSearchInfoRef& search_info) {
  if (!search_info || search_info != search_helper().current_search_info) return;
  answered_search_ = search_info;
  stop_spinner();
}

void VLMSearchFieldViewController::account_manager_did_change(const VLMAccountRef&, const VLMFolderRef&, const VLMThreadRefs&,
                                                              account_manager_change kind, bool) {
  if (kind == account_manager_change::account || kind == account_manager_change::folder) end_search();
}

void VLMSearchFieldViewController::suggestion_window_did_close(VLMSearchSuggestionWindowController& controller) {
  if (search_suggestion_window_controller.get() != &controller) return;
  let_go(std::move(search_suggestion_window_controller));
}

void VLMSearchFieldViewController::let_go(std::shared_ptr<VLMSearchSuggestionWindowController> controller) {
  // On a later turn (the popover may still be telling of its closing), or with the box.
  closed_controllers_.push_back(std::move(controller));
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto self = std::static_pointer_cast<VLMSearchFieldViewController>(weak.lock())) self->closed_controllers_.clear();
  });
}

void VLMSearchFieldViewController::set_field_text(const std::string& text) {
  setting_text_ = true;
  search_field->set_text(text);
  setting_text_ = false;
}

void VLMSearchFieldViewController::close_suggestion_window() {
  if (!search_suggestion_window_controller) return;
  auto closing = search_suggestion_window_controller;
  closing->close_suggestions();
  // Closed before it was ever shown: no callback came.
  if (search_suggestion_window_controller == closing) let_go(std::move(search_suggestion_window_controller));
}

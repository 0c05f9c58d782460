#include "Preferences/Accounts/VLMPrefAccountViewController.h"

#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Composer/Send/VLMWaitingViewController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Preferences/Accounts/VLMPrefAccountDetailViewController.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace {

void post_ordigno() { VLMPreferenceData::shared().post_notification(vlm_pref::ordigno); }

void present_error_on_main(const VLMError& error) { VLMErrorUtility::present_error(error, nullptr, nullptr); }

// The table's column titles above its rows: none over the picture, "Account", "Notifications".
Gtk::Box* make_column_header() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  auto* image = Gtk::make_managed<Gtk::Label>("");
  image->set_size_request(VLMAccountsRowView::image_width, -1);
  auto* account = Gtk::make_managed<Gtk::Label>(vlm_localized("Account"));
  account->set_hexpand(true);
  account->set_xalign(0);
  account->set_margin_start(10);
  auto* notifications = Gtk::make_managed<Gtk::Label>(vlm_localized("Notifications"));
  notifications->set_size_request(VLMAccountsRowView::notifications_width, -1);
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(image), static_cast<Gtk::Widget*>(account),
                            static_cast<Gtk::Widget*>(notifications)}) {
    header->append(*part);
  }
  header->add_css_class("dim-label");
  return header;
}

Gtk::Button* make_small_button(const char* icon, const std::string& title) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  if (icon) button->set_icon_name(icon);
  if (!title.empty()) button->set_label(title);
  button->set_has_frame(true);
  return button;
}

}  // namespace

VLMPrefAccountViewController::VLMPrefAccountViewController() { set_preferred_content_size(VLMSize{500, 400}); }

VLMPrefAccountViewController::~VLMPrefAccountViewController() = default;

std::shared_ptr<VLMPrefAccountViewController> VLMPrefAccountViewController::self() {
  return std::static_pointer_cast<VLMPrefAccountViewController>(shared_from_this());
}

VLMAccountManager& VLMPrefAccountViewController::manager() {
  if (!account_manager) account_manager = VLMAccountManager::shared();
  return *account_manager;
}

void VLMPrefAccountViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  // The column titles take the top of the table's place; the rows start below them.
  Gtk::Box* header = make_column_header();
  root.add_subview(*header);
  pin_top(*header, 20);
  pin_left(*header, 20);
  pin_right(*header, 20);
  pin_height(*header, 20);
  place_inset_scroll_view(40, 20, 20, 50, 40);
  scroll_view().set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  install_drag_and_drop();

  btn_add = make_small_button("list-add-symbolic", "");
  btn_add->signal_clicked().connect([this] { add_account(); });
  root.add_subview(*btn_add);
  pin_width(*btn_add, 30);
  pin_height(*btn_add, 24);
  pin_left(*btn_add, 20);
  pin_bottom(*btn_add, 20);

  btn_del = make_small_button("list-remove-symbolic", "");
  btn_del->signal_clicked().connect([this] { remove_account(); });
  root.add_subview(*btn_del);
  pin_width(*btn_del, 30);
  pin_height(*btn_del, 24);
  pin_left(*btn_del, 49);
  align_center_y(*btn_del, *btn_add, 0);
  btn_del->set_sensitive(false);

  btn_edit = make_small_button(nullptr, vlm_localized("Edit"));
  btn_edit->signal_clicked().connect([this] { edit_account(); });
  root.add_subview(*btn_edit);
  pin_height(*btn_edit, 24);
  pin_right(*btn_edit, 20);
  align_center_y(*btn_edit, *btn_add, 0);
  btn_edit->set_sensitive(false);

  start();
}

std::shared_ptr<nova::data::ListMonitor> VLMPrefAccountViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  const VLMFetchClauses chain =
      VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::all, false);
  return nova::data::ListMonitor::make(stack, chain.request(VLMAccount::entity()));
}

VLMTableCellView* VLMPrefAccountViewController::make_cell_view() {
  auto* row = Gtk::make_managed<VLMAccountsRowView>();
  row->noty_cell->noty_delegatex = self();
  // Each row can be dragged; its payload is the zguid of the account it shows at that moment.
  auto source = Gtk::DragSource::create();
  source->set_actions(Gdk::DragAction::MOVE);
  source->signal_prepare().connect(
      [row](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        if (row->zguid.empty()) return {};
        Glib::Value<Glib::ustring> value;
        value.init(value.value_type());
        value.set(row->zguid);
        return Gdk::ContentProvider::create(value);
      },
      false);
  row->add_controller(source);
  return row;
}

void VLMPrefAccountViewController::install_drag_and_drop() {
  VLMTableView& table = table_view();
  auto target = Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  target->signal_motion().connect(
      [weak](double, double y) {
        auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock());
        if (!pane) return Gdk::DragAction{};
        VLMTableView& t = pane->table_view();
        const auto [row, operation] = drop_position(y, t.row_height(), t.number_of_rows());
        return validate_drop(operation) ? Gdk::DragAction::MOVE : Gdk::DragAction{};
      },
      false);
  target->signal_drop().connect(
      [weak](const Glib::ValueBase& value, double, double y) {
        auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock());
        if (!pane || !G_VALUE_HOLDS_STRING(value.gobj())) return false;
        const char* text = g_value_get_string(value.gobj());
        if (!text) return false;
        VLMTableView& t = pane->table_view();
        const auto [row, operation] = drop_position(y, t.row_height(), t.number_of_rows());
        if (!validate_drop(operation)) return false;
        return pane->accept_drop(text, row);
      },
      false);
  table.add_controller(target);

  // The table reports single clicks only; a double click opens the detail sheet.
  auto clicks = Gtk::GestureClick::create();
  clicks->set_button(GDK_BUTTON_PRIMARY);
  clicks->signal_pressed().connect([weak](int presses, double, double) {
    if (presses != 2) return;
    if (auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock())) pane->edit_account();
  });
  table.add_controller(clicks);
}

void VLMPrefAccountViewController::end_updates() {
  to_insert.clear();
  to_delete.clear();
  to_reload.clear();
  to_move.clear();
  reload_keeping_selection();
}

void VLMPrefAccountViewController::table_selection_did_change(VLMTableView&) { update_buttons(); }

void VLMPrefAccountViewController::did_click_row(std::size_t, const VLMTableEvent&) {}

void VLMPrefAccountViewController::update_buttons() {
  const bool account = account_at(table_view().selected_row()).has_value();
  if (btn_del) btn_del->set_sensitive(account);
  if (btn_edit) btn_edit->set_sensitive(account);
}

std::optional<VLMAccountRef> VLMPrefAccountViewController::account_at(std::optional<std::size_t> row) {
  if (!row || !monitor() || *row >= monitor()->count()) return std::nullopt;
  std::optional<VLMAccountRef> found;
  const std::size_t index = *row;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    VLMAccount account = VLMAccount::cast(rows.at(index));
    if (account) found = VLMAccountRef(account);
  });
  return found;
}

void VLMPrefAccountViewController::add_account() {
  manager().add_account(std::nullopt, VLMAddAccountCreateViewController::shared(), &add_account_done);
}

void VLMPrefAccountViewController::add_account_done(std::optional<VLMError> error) {
  post_ordigno();
  if (error) {
    if (!error->is(login_error::cancel)) present_error_on_main(*error);
    return;
  }
  log_custom_event("pref_add_account");
}

void VLMPrefAccountViewController::remove_account() {
  const std::optional<VLMAccountRef> account = account_at(table_view().selected_row());
  if (!account) return;
  auto waiting = std::make_shared<VLMWaitingViewController>();
  waiting->text = vlm_localized("Removing...");
  waiting_controller = waiting;
  VLMPresenterUtility::present_after_delay(waiting, shared_from_this(), false);
  manager().remove_account(*account, [waiting](std::optional<VLMError> error) {
    post_ordigno();
    nova::DispatchQueue::main()->async([waiting, error] {
      VLMPresenterUtility::dismiss_after_delay(waiting, [error] {
        if (error) {
          present_error_on_main(*error);
        } else {
          log_custom_event("pref_remove_account");
        }
      });
    });
  });
}

void VLMPrefAccountViewController::edit_account() {
  const std::optional<VLMAccountRef> account = account_at(table_view().selected_row());
  if (!account) return;
  auto detail = std::make_shared<VLMPrefAccountDetailViewController>();
  detail->account = *account;
  detail->account_detail_delegatex = self();
  detail_controller = detail;
  VLMPresenterUtility::present(detail, shared_from_this(), false);
}

void VLMPrefAccountViewController::account_detail_saved(std::shared_ptr<VLMAccountDetailUpdate> update) {
  manager().update_account(std::move(update), [](std::optional<VLMError> error) {
    if (error) {
      present_error_on_main(*error);
      return;
    }
    post_ordigno();
    log_custom_event("pref_update_account");
  });
}

std::pair<std::size_t, VLMPrefAccountViewController::drop_operation> VLMPrefAccountViewController::drop_position(
    double y, int row_height, std::size_t rows) {
  if (row_height <= 0 || y < 0) return {0, drop_operation::above};
  const auto row = static_cast<std::size_t>(y / row_height);
  if (row >= rows) return {rows, drop_operation::above};
  const double within = y - static_cast<double>(row) * row_height;
  if (within < row_height / 4.0) return {row, drop_operation::above};
  if (within >= row_height * 3.0 / 4.0) return {row + 1, drop_operation::above};
  return {row, drop_operation::on};
}

bool VLMPrefAccountViewController::accept_drop(const std::string& zguid, std::size_t row) {
  if (!monitor() || zguid.empty()) return false;
  std::vector<VLMAccountRef> working;
  std::optional<std::size_t> from;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    for (std::size_t i = 0; i < rows.count(); ++i) {
      VLMAccount account = VLMAccount::cast(rows.at(i));
      if (!account) continue;
      if (!from && account.zguid() == zguid) from = working.size();
      working.emplace_back(account);
    }
  });
  if (!from || row > working.size()) return false;
  const VLMAccountRef moved = working[*from];
  working.erase(working.begin() + static_cast<std::ptrdiff_t>(*from));
  const std::size_t target = *from < row ? row - 1 : row;
  if (target > working.size()) return false;
  working.insert(working.begin() + static_cast<std::ptrdiff_t>(target), moved);

  auto reorder = std::make_shared<VLMReorderAccountDataOperation>();
  reorder->accounts = std::move(working);
  pref_acc_queue.add_operation(reorder);
  post_ordigno();
  return true;
}

void VLMPrefAccountViewController::switch_push(const nova::data::ObjectId& id, bool on) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return;
  std::shared_ptr<VLMAccountShadow> shadow = stack->perform_read([&](nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::cast(t.object(id));
    return account ? VLMAccountShadow::make(account) : nullptr;
  });
  if (!shadow) return;
  shadow->push_state = on ? push_condition::p_add : push_condition::p_remove;
  const push_condition stored = on ? push_condition::p_add : push_condition::p_none;
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // Shows the stored state again (on the main queue).
  auto show_stored = [weak] {
    nova::DispatchQueue::main()->async([weak] {
      if (auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock())) {
        pane->reload_keeping_selection();
      }
    });
  };
  manager();
  push_account(shadow, [shadow, stored, show_stored, keeper = account_manager](std::optional<VLMError> error) {
    if (error) {
      present_error_on_main(*error);
      show_stored();
      return;
    }
    auto store = std::make_shared<VLMDataOperation<void>>();
    store->data_block = [account = shadow->account, stored](nova::data::Transaction& t) {
      VLMAccount entity = account.in(t);
      if (!entity) throw VLMError(data_error::missing_account);
      entity.set_pushState(static_cast<std::int16_t>(stored));
    };
    store->set_complete_block([show_stored](VLMBaseOperation& op) {
      if (!op.error()) return;
      present_error_on_main(*op.error());
      show_stored();
    });
    keeper->account_queue.add_operation(store);
  });
}

void VLMPrefAccountViewController::push_account(std::shared_ptr<VLMAccountShadow> shadow,
                                                VLMAccountManager::Completion completion) {
  manager().push_account(std::move(shadow), std::move(completion));
}

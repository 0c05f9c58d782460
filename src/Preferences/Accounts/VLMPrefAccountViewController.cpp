/*
 * Lists the accounts a store monitor delivers and turns clicks, drags and box switches into work
 * for the account manager or for the pane's own reorder queue. Rows are resolved through the
 * monitor at the moment of use: account_at turns a row into an account, zguid_of turns a cell's
 * object id into the text a drag carries. Completion handlers hold no strong pointer to the pane;
 * they capture nothing of it, or a weak pointer where the table must be reloaded. The pane has to
 * be owned by a shared_ptr before setup_view runs, since the drag handlers are built on
 * weak_from_this.
 */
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
#include "Toolkit/WidgetTables/VLMColumnTableView.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/button.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/scrolledwindow.h>

namespace {

void post_ordigno() { VLMPreferenceData::shared().post_notification(vlm_pref::ordigno); }

void present_error_on_main(const VLMError& error) { VLMErrorUtility::present_error(error, nullptr, nullptr); }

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

// Needs a shared_ptr that already owns the pane, so it can't be used in the constructor.
std::shared_ptr<VLMPrefAccountViewController> VLMPrefAccountViewController::self() {
  return std::static_pointer_cast<VLMPrefAccountViewController>(shared_from_this());
}

// Takes the shared manager on first use only, so one put into account_manager earlier wins. The
// reference stays good as long as account_manager keeps its pointer.
VLMAccountManager& VLMPrefAccountViewController::manager() {
  if (!account_manager) account_manager = VLMAccountManager::shared();
  return *account_manager;
}

void VLMPrefAccountViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  place_inset_scroll_view(20, 20, 20, 50, 40);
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
  // The add button spans 20 to 50, so starting at 49 lets the two buttons overlap by one point.
  pin_left(*btn_del, 49);
  align_center_y(*btn_del, *btn_add, 0);
  // Nothing is selected yet; update_buttons enables this button and Edit once an account row is.
  btn_del->set_sensitive(false);

  btn_edit = make_small_button(nullptr, vlm_localized("Edit"));
  btn_edit->signal_clicked().connect([this] { edit_account(); });
  root.add_subview(*btn_edit);
  pin_height(*btn_edit, 24);
  pin_right(*btn_edit, 20);
  align_center_y(*btn_edit, *btn_add, 0);
  btn_edit->set_sensitive(false);

  // Comes last, when the drag handlers are installed and the buttons that update_buttons switches
  // exist.
  start();
}

// Answers null when there is no default stack, which is why the methods below test monitor()
// before using it.
std::shared_ptr<nova::data::ListMonitor> VLMPrefAccountViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  const VLMFetchClauses chain =
      VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::all, false);
  return nova::data::ListMonitor::make(stack, chain.request(VLMAccount::entity()));
}

std::vector<VLMTableColumn> VLMPrefAccountViewController::table_columns() {
  return {{"Image", "", 52}, {"Account", vlm_localized("Account"), 0}, {"Notifications", vlm_localized("Notifications"), 80}};
}

VLMTableCellView* VLMPrefAccountViewController::make_column_cell_view(const VLMTableColumn& column) {
  VLMTableCellView* cell = nullptr;
  if (column.identifier == "Image") {
    cell = Gtk::make_managed<VLMAccountsImageTableCellView>();
  } else if (column.identifier == "Notifications") {
    auto* box = Gtk::make_managed<VLMAccountsNotificationsTableCellView>();
    // The box reports its switch to the pane, which handles it in switch_push.
    box->noty_delegatex = self();
    cell = box;
  } else {
    cell = Gtk::make_managed<VLMAccountsTableCellView>();
  }
  make_draggable(*cell);
  return cell;
}

VLMTableCellView* VLMPrefAccountViewController::make_cell_view() {
  auto* cell = Gtk::make_managed<VLMAccountsTableCellView>();
  make_draggable(*cell);
  return cell;
}

// The account is looked up when a drag begins, not when the cell is made, because a table cell can
// be given another row's object later. The captured cell pointer lasts long enough: the cell owns
// the drag source that holds it.
void VLMPrefAccountViewController::make_draggable(VLMTableCellView& cell) {
  auto source = Gtk::DragSource::create();
  source->set_actions(Gdk::DragAction::MOVE);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  source->signal_prepare().connect(
      [weak, shown = &cell](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock());
        const std::string zguid = pane ? pane->zguid_of(shown->object_value) : std::string();
        // An empty content provider keeps the drag from starting, as for a cell without a listed
        // account.
        if (zguid.empty()) return {};
        Glib::Value<Glib::ustring> value;
        // A Glib::Value has no type until init is called, and set needs one.
        value.init(value.value_type());
        value.set(zguid);
        return Gdk::ContentProvider::create(value);
      },
      false);
  cell.add_controller(source);
}

std::string VLMPrefAccountViewController::zguid_of(const std::any& account_id) {
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing.
  const auto* id = std::any_cast<nova::data::ObjectId>(&account_id);
  if (!id || !monitor()) return {};
  const std::size_t index = monitor()->index_of(*id);
  // An id the monitor doesn't list must not reach rows.at, so an index outside the count ends here
  // with an empty zguid.
  if (index >= monitor()->count()) return {};
  std::string zguid;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    if (VLMAccount account = VLMAccount::cast(rows.at(index))) zguid = account.zguid();
  });
  return zguid;
}

void VLMPrefAccountViewController::install_drag_and_drop() {
  VLMColumnTableView& table = column_view();
  auto target = Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  target->signal_motion().connect(
      [weak](double x, double y) {
        auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock());
        const auto drop = pane ? pane->drop_at(x, y) : std::nullopt;
        // An empty action tells GTK that this spot takes no drop. The drop handler makes the same
        // test again with the final position.
        return drop && validate_drop(drop->second) ? Gdk::DragAction::MOVE : Gdk::DragAction{};
      },
      false);
  target->signal_drop().connect(
      [weak](const Glib::ValueBase& value, double x, double y) {
        auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock());
        if (!pane || !G_VALUE_HOLDS_STRING(value.gobj())) return false;
        const char* text = g_value_get_string(value.gobj());
        if (!text) return false;
        const auto drop = pane->drop_at(x, y);
        if (!drop || !validate_drop(drop->second)) return false;
        // The text can be any string that was dragged here; accept_drop refuses one that is no
        // listed account's zguid.
        return pane->accept_drop(text, drop->first);
      },
      false);
  table.add_controller(target);

  // The table reports single clicks only; a double click on a row (the table's activation of
  // the row, which the first click selected) opens the detail sheet.
  table.signal_activate().connect([weak](guint) {
    if (auto pane = std::static_pointer_cast<VLMPrefAccountViewController>(weak.lock())) pane->edit_account();
  });
}

// The collected row changes are thrown away, not applied, because the reload takes in the whole
// list at once. Left in place, they would carry over into the next batch.
void VLMPrefAccountViewController::end_updates() {
  to_insert.clear();
  to_delete.clear();
  to_reload.clear();
  to_move.clear();
  reload_keeping_selection();
}

void VLMPrefAccountViewController::column_table_selection_did_change(VLMColumnTableView&) { update_buttons(); }

// A single click needs nothing of its own: the selection change updates the buttons, and the row's
// activation opens the sheet.
void VLMPrefAccountViewController::did_click_row(std::size_t, const VLMTableEvent&) {}

void VLMPrefAccountViewController::update_buttons() {
  // Asks for the account and not just for a selected row, so a row whose object is gone leaves
  // both buttons disabled.
  const bool account = account_at(rows_view().selected_row()).has_value();
  if (btn_del) btn_del->set_sensitive(account);
  if (btn_edit) btn_edit->set_sensitive(account);
}

// Gives none for no selection, a missing monitor, a row past the end or an object that isn't an
// account. The entity is used only inside the read; what leaves it is a VLMAccountRef.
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

// Static, so the add chain can finish after the pane has closed.
void VLMPrefAccountViewController::add_account_done(std::optional<VLMError> error) {
  post_ordigno();
  if (error) {
    if (!error->is(login_error::cancel)) present_error_on_main(*error);
    return;
  }
  log_custom_event("pref_add_account");
}

// The waiting sheet is handed to the presenter before the removal starts, so the completion's
// dismissal is requested after it. The completion shares ownership of the sheet and needs nothing
// from the pane.
void VLMPrefAccountViewController::remove_account() {
  const std::optional<VLMAccountRef> account = account_at(rows_view().selected_row());
  if (!account) return;
  auto waiting = std::make_shared<VLMWaitingViewController>();
  waiting->text = vlm_localized("Removing...");
  waiting_controller = waiting;
  VLMPresenterUtility::present_after_delay(waiting, shared_from_this(), false);
  manager().remove_account(*account, [waiting](std::optional<VLMError> error) {
    post_ordigno();
    // The completion may arrive on another thread, and the sheet may only be touched on the main
    // one. The outcome is handled in the dismissal's callback, so an error isn't put up before the
    // waiting sheet is dealt with.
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
  const std::optional<VLMAccountRef> account = account_at(rows_view().selected_row());
  // A double click gets here without passing the Edit button, so the button's disabled state alone
  // doesn't rule out a missing account.
  if (!account) return;
  auto detail = std::make_shared<VLMPrefAccountDetailViewController>();
  // The account and the listener must be set before the sheet is presented, since its controls are
  // filled from them.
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
    double within, int row_height, std::size_t row) {
  // With a row 40 high, 0 to below 10 lands above this row, 10 to below 30 lands on it, and 30 or
  // more lands above the next. The bottom quarter of row 2 and the top quarter of row 3 therefore
  // give the same answer, row 3. A height of zero or less counts as above.
  if (row_height <= 0 || within < row_height / 4.0) return {row, drop_operation::above};
  if (within >= row_height * 3.0 / 4.0) return {row + 1, drop_operation::above};
  return {row, drop_operation::on};
}

std::optional<std::pair<std::size_t, VLMPrefAccountViewController::drop_operation>> VLMPrefAccountViewController::drop_at(
    double x, double y) {
  VLMColumnTableView& table = column_view();
  // The top and the bottom of a row's cells in the table, when a cell shows the row.
  auto row_bounds = [&](std::size_t row) -> std::optional<std::pair<double, double>> {
    if (row >= table.number_of_rows()) return std::nullopt;
    // One cell with bounds is enough, since the cells of a row share its height. A row scrolled
    // out of sight may have no cell, and then there are no bounds.
    for (VLMTableCellView* cell : table.rows()->get_item(static_cast<guint>(row))->column_cells) {
      graphene_rect_t bounds;
      if (cell && gtk_widget_compute_bounds(GTK_WIDGET(cell->gobj()), GTK_WIDGET(table.gobj()), &bounds)) {
        return std::make_pair(static_cast<double>(bounds.origin.y), static_cast<double>(bounds.origin.y + bounds.size.height));
      }
    }
    return std::nullopt;
  };
  if (const auto row = table.row_at_point(x, y)) {
    const auto bounds = row_bounds(*row);
    if (!bounds) return std::nullopt;
    return drop_position(y - bounds->first, static_cast<int>(bounds->second - bounds->first), *row);
  }
  const std::size_t rows = table.number_of_rows();
  // An empty table has no last row to measure, so any point counts as position 0.
  if (rows == 0) return std::make_pair(std::size_t{0}, drop_operation::above);
  const auto last = row_bounds(rows - 1);
  // Separates the space below the rows from the column titles, which also hit no row: only a point
  // at or under the last row's bottom edge means the end.
  if (last && y >= last->second) return std::make_pair(rows, drop_operation::above);
  return std::nullopt;
}

// Works on a copy of the order and leaves the table's rows alone; the reorder operation gets the
// complete new list.
bool VLMPrefAccountViewController::accept_drop(const std::string& zguid, std::size_t row) {
  if (!monitor() || zguid.empty()) return false;
  std::vector<VLMAccountRef> working;
  std::optional<std::size_t> from;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    for (std::size_t i = 0; i < rows.count(); ++i) {
      VLMAccount account = VLMAccount::cast(rows.at(i));
      if (!account) continue;
      // The position is counted in working, not in the monitor's rows, because objects that are no
      // account are skipped.
      if (!from && account.zguid() == zguid) from = working.size();
      working.emplace_back(account);
    }
  });
  // A row equal to the size is allowed and means the end of the list.
  if (!from || row > working.size()) return false;
  const VLMAccountRef moved = working[*from];
  working.erase(working.begin() + static_cast<std::ptrdiff_t>(*from));
  // Taking the account out shifts the later ones up by one, so a target below it drops by one. In
  // A B C D, moving A (0) to row 3 inserts at 2 and gives B C A D; moving D (3) to row 1 inserts
  // at 1 and gives A D B C.
  const std::size_t target = *from < row ? row - 1 : row;
  if (target > working.size()) return false;
  working.insert(working.begin() + static_cast<std::ptrdiff_t>(target), moved);

  auto reorder = std::make_shared<VLMReorderAccountDataOperation>();
  reorder->accounts = std::move(working);
  pref_acc_queue.add_operation(reorder);
  post_ordigno();
  return true;
}

// Runs in two steps: the push step works on a shadow of the account, and only its success queues
// the write to the store. An account that can't be found ends the call silently.
void VLMPrefAccountViewController::switch_push(const nova::data::ObjectId& id, bool on) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return;
  std::shared_ptr<VLMAccountShadow> shadow = stack->perform_read([&](nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::cast(t.object(id));
    return account ? VLMAccountShadow::make(account) : nullptr;
  });
  if (!shadow) return;
  shadow->push_state = on ? push_condition::p_add : push_condition::p_remove;
  // Switching off asks the push step for p_remove, but what the account keeps afterwards is
  // p_none; switching on uses p_add for both.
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
  // Called for its side effect: it fills account_manager, so that keeper below isn't null. The
  // keeper then holds the manager until the completion has used its queue, even if the pane is
  // gone.
  manager();
  push_account(shadow, [shadow, stored, show_stored, keeper = account_manager](std::optional<VLMError> error) {
    if (error) {
      present_error_on_main(*error);
      show_stored();
      return;
    }
    auto store = std::make_shared<VLMDataOperation<void>>();
    store->data_block = [account = shadow->account, stored](nova::data::Transaction& t) {
      // The account is fetched anew in this transaction, as it may have been removed while the
      // push step ran.
      VLMAccount entity = account.in(t);
      if (!entity) throw VLMError(data_error::missing_account);
      entity.set_pushState(static_cast<std::int16_t>(stored));
    };
    store->set_complete_block([show_stored](VLMBaseOperation& op) {
      // Success needs no reload here, since the box already shows the state the user chose.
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

/*
 * Runs the message list pane: it builds the layers, feeds the table from a list monitor and
 * supplies the cells with row looks. The fetch comes from the account manager's selection and the
 * last search, while reload_list records the folder that the looks are read against. Looks are
 * read in batches into a cache, which monitor changes and reloads clear. Layers must be built
 * before start_list attaches the monitor, listeners and icon roller, and the object must already
 * be held by a shared_ptr for both.
 */
#include "List/MessageList/VLMMessageViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/MessageList/VLMMessageListDefaultServices.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Predicate.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Transaction.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <exception>

namespace {

constexpr double list_scale_without_window = 2.0;
// One missing look makes look_of read this many neighbouring rows in the same store read, since
// the cells around it are likely to be asked for next.
constexpr std::size_t list_look_batch = 20;

}  // namespace

VLMMessageViewController::VLMMessageViewController() : VLMMessageViewController(VLMMessageListServices{}) {}

namespace {

// The load more with the list's services: its refresh ends with no error to hand on.
std::shared_ptr<VLMLoadMore> list_load_more(const VLMMessageListServices& services) {
  VLMLoadMore::Services load;
  load.account_manager = services.account_manager;
  load.stack = services.stack;
  // Without a refresh service the load more keeps its own default for this hook instead of
  // receiving a wrapper around an empty function.
  if (services.refresh) {
    load.refresh = [refresh = services.refresh](std::shared_ptr<const VLMMultipleRefreshInfo> request,
                                                VLMLoadMore::Completion done) {
      refresh(std::move(request), [done = std::move(done)] { done(std::nullopt); });
    };
  }
  return std::make_shared<VLMLoadMore>(std::move(load));
}

}  // namespace

// The header declares empty_controller before services_, so it takes the stack from the parameter
// before that is moved from. The load more is made in the body because it needs the completed
// services_.
VLMMessageViewController::VLMMessageViewController(VLMMessageListServices services)
    : empty_controller(std::make_shared<OVLEmptyViewController>(services.stack)),
      services_(vlm_message_list_complete_services(std::move(services))) {
  load_more_trigger = list_load_more(services_);
}

VLMMessageViewController::~VLMMessageViewController() {
  // The monitor was given a raw pointer to this object, so it has to be withdrawn before the
  // object goes away.
  if (observed_monitor_) observed_monitor_->remove_observer(this);
}

// Runs the body inside a read on the service's stack, or on the default stack when the services
// name none. A missing stack throws just as a failed read may, so callers here wrap the call in a
// try block and choose their own fallback.
template <class F>
auto VLMMessageViewController::read_store(F&& body) {
  auto stack = services_.stack ? services_.stack : nova::data::Stack::default_stack();
  if (!stack) throw std::runtime_error("no data stack");
  return nova::data::ReadContext(stack).read(std::forward<F>(body));
}

const std::shared_ptr<OVLView>& VLMMessageViewController::pull_to_refresh_view() {
  if (!pull_to_refresh_view_) {
    pull_to_refresh_view_ = OVLView::make<OVLView>();
    build_pull_to_refresh(*pull_to_refresh_view_);
  }
  return pull_to_refresh_view_;
}

const std::shared_ptr<OVLView>& VLMMessageViewController::message_sfondo_view() {
  if (!message_sfondo_view_) message_sfondo_view_ = OVLView::make<OVLView>();
  return message_sfondo_view_;
}

void VLMMessageViewController::build_layers() {
  if (!my_host_layer) return;
  auto host = my_host_layer->nsview.lock();
  auto background = message_sfondo_view();
  background->nsview = host;
  // A host that is gone or has no window scale yet falls back to the constant scale.
  background->set_contents_scale(host && host->window_scale() ? *host->window_scale() : list_scale_without_window);
  background->dark_mode = dark_mode;
  // The background goes in ahead of whatever the base class adds below, so the order of these two
  // steps decides the layer order.
  my_host_layer->add_sub_view(background);
  ensure_constraint_layout_manager(*background);

  VLMOVLTableViewController::build_layers();
  // The rows are layers, not widgets: screen readers meet the list as one list widget that
  // announces the selected row (announce_selection).
  if (host_view()) {
    ovl_accessibility::set_role(*host_view(), GTK_ACCESSIBLE_ROLE_LIST);
    ovl_accessibility::announce(*host_view(), vlm_localized("Messages"));
  }
  my_host_layer->set_name("message_host_view");
  const auto& table = table_view();
  table->set_name("message_table_view");
  table->row_height = list_row_height;
  table->allow_multiple_selection = true;
  table->use_cells = true;
  table->use_horizontal_swipe = true;
  table->scroll_view->trackpad_swipe_enabled = true;
  table->set_frame(my_host_layer->bounds());

  // The delegate is weak because this object owns empty_controller; a strong pointer back would
  // keep both alive forever. shared_from_this is also why this cannot happen in the constructor.
  empty_controller->empty_delegatex =
      std::weak_ptr<OVLEmptyViewControllerProtocol>(std::static_pointer_cast<VLMMessageViewController>(shared_from_this()));
  build_banners();
}

// Builds the fetch in two stages: the selection's references are copied first, then resolved to
// live handles inside one transaction, where the clauses are computed.
nova::data::FetchRequest VLMMessageViewController::list_request() {
  const VLMAccountRef account = account_manager().my_selected_account;
  const VLMFolderRef folder = account_manager().my_selected_folder;
  std::optional<VLMSearchInfo> search;
  if (last_search_info) search = *last_search_info;
  std::optional<VLMFetchClauses> clauses;
  try {
    clauses = read_store([&](nova::data::Transaction& t) -> std::optional<VLMFetchClauses> {
      VLMAccount a = account.in(t);
      VLMFolder f = folder.in(t);
      if (!a || !f) return std::nullopt;
      return VLMThreadSortQueryUtility::thread_list_clauses(search, a, f);
    });
  } catch (const std::exception& error) {
    log_error(std::string("list_request ") + error.what());
  }
  // A missing account or folder, a failed read and clauses without a filter all end here. The
  // constant false filter matches no row, yet the result is still a complete request that the
  // monitor can take.
  if (!clauses || !clauses->filter) {
    // Before a folder is selected the list shows nothing.
    VLMFetchClauses none = VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, VLMAccount(), VLMFolder());
    none.filter = nova::data::Predicate::constant(false);
    return none.request(VLMThreadSort::entity());
  }
  return clauses->request(VLMThreadSort::entity());
}

// Returns null without a stack, which start_list has to check for before it observes the monitor.
std::shared_ptr<nova::data::ListMonitor> VLMMessageViewController::make_monitor() {
  auto stack = services_.stack ? services_.stack : nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  return nova::data::ListMonitor::make(stack, list_request(), first_rows, rest_after);
}

void VLMMessageViewController::refetch_list() {
  // Before the monitor exists there is nothing to refetch; make_monitor builds a current request
  // itself.
  if (auto list = monitor()) list->set_request(list_request());
}

void VLMMessageViewController::start_list() {
  auto self = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  // Steps 1 to 3: the monitor and its updater ("none"), this list as the table's delegate, and
  // the first reload.
  if (observed_monitor_) observed_monitor_->remove_observer(this);
  observed_monitor_.reset();
  VLMOVLTableViewController::start_list();
  observed_monitor_ = monitor();
  // Returning here leaves out the pull-to-refresh view, the account manager's events, the icon
  // roller and the notifications.
  if (!observed_monitor_) {
    log_error("start_list without a data stack");
    return;
  }
  observed_monitor_->add_observer(this);
  // Steps 4 and 5.
  auto pull = pull_to_refresh_view();
  pull->set_frame({0, 0, table_view()->bounds().size.width, pull_to_refresh_height});
  table_view()->scroll_view->add_pull_to_refresh_view(pull);
  monitor_updater()->name = "Messages";
  // Steps 6 to 8.
  account_manager().multi_delegate.add(self);
  if (services_.listen) services_.listen(self);
  setup_icon_roller();
  observe_notifications();
}

void VLMMessageViewController::setup_icon_roller() {
  VLMMacTableRoller::Services roller_services;
  roller_services.preferences = services_.preferences;
  roller_services.refresh_icon = services_.refresh_icon;
  roller_services.clock = services_.clock;
  // The roller is owned by this object, so it gets only a weak pointer back to it.
  table_icon_roller = std::make_shared<VLMMacTableRoller>(
      VLMMacTableRoller::icon_roller_identifier,
      std::weak_ptr<VLMMacTableRollerProtocol>(std::static_pointer_cast<VLMMessageViewController>(shared_from_this())),
      nova::OperationQueue("ICON_ROLLER", 1), roller_services);
  table_icon_roller->observe_app_activation(*services_.notifications);
  table_icon_roller->roll_timer().start();
}

void VLMMessageViewController::observe_notifications() {
  // The handlers hold a weak pointer so that the notification center does not keep the controller
  // alive; a notification that comes after its end does nothing.
  std::weak_ptr<VLMMessageViewController> weak = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  auto& center = *services_.notifications;
  using Handler = void (VLMMessageViewController::*)(const nova::Notification&);
  const struct {
    const char* name;
    Handler handler;
  } sending[] = {{"START_SEND_DELAY_MAIL_NOTY", &VLMMessageViewController::start_send_delay_mail},
                 {"START_SENDING_MAIL_NOTY", &VLMMessageViewController::start_sending_mail},
                 {"END_SENDING_MAIL_NOTY", &VLMMessageViewController::end_sending_mail}};
  for (const auto& entry : sending) {
    observations_.push_back(center.add_observer(entry.name, nullptr, [weak, handler = entry.handler](const nova::Notification& n) {
      if (auto self = weak.lock()) ((*self).*handler)(n);
    }));
  }
  for (const char* name : {"pref_ordigno", "pref_show_icons"}) {
    observations_.push_back(center.add_observer(name, nullptr, [weak](const nova::Notification&) {
      // The reload touches the table, which belongs to the main thread, so a notification posted
      // elsewhere is passed to the main queue. The weak pointer is locked again there because the
      // controller may have gone in the meantime.
      if (nova::is_main_thread()) {
        if (auto self = weak.lock()) self->on_preference_reload();
        return;
      }
      nova::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->on_preference_reload();
      });
    }));
  }
}

void VLMMessageViewController::on_preference_reload() { reload_list(); }

// Starts the list over for the account manager's current folder: per-folder state is reset, read
// again from the store, and only then are the banners and the table brought up to date.
void VLMMessageViewController::reload_list() {
  last_message_selected_row = -1;
  last_folder = account_manager().my_selected_folder;
  // Each look holds a message count for the folder it was read against, so looks of the previous
  // folder cannot be reused.
  looks_.clear();
  is_inbox = false;
  // This value and the false is_inbox remain if the folder is gone or the read fails.
  updater_identifier_ = "_";
  try {
    read_store([&](nova::data::Transaction& t) {
      VLMFolder folder = last_folder.in(t);
      if (!folder) return;
      is_inbox = folder.folderType() == static_cast<std::int16_t>(folder_type::inbox);
      VLMAccount account = folder.account();
      // A folder with path "Work" and no account gives "Work_"; a missing path leaves the part
      // before the underscore empty.
      updater_identifier_ = folder.path().value_or("") + "_" + (account ? account.mail().value_or("") : "");
    });
  } catch (const std::exception& error) {
    log_error(std::string("reload_list ") + error.what());
  }
  show_sync_view(false, false);
  update_empty_view();
  update_sync_view();
  const auto& table = table_view();
  table->reload_data();
  update_inbox_zero_background();
  // The row count is valid only after reload_data. With rows, the first one is selected; an empty
  // table has no row to select, so the listeners are told directly.
  if (table->number_of_rows > 0) {
    table->set_row_selected(0, true, true, true, false);
  } else {
    notify_listeners(account_manager_change::threads, true);
  }
  // During a search the keyboard focus stays where it is, so that a reload does not interrupt
  // typing.
  if (!is_searching) focus_list();
}

void VLMMessageViewController::monitor_updater_did_change(VLMOVLTableMonitorUpdater&) {
  const auto& table = table_view();
  table->layout_rows(false, true);
  update_inbox_zero_background();
  // Rows arriving in a list that has had no selection since its reload (the first sync of a
  // folder fills it after the reload found it empty): the first row is selected as the reload
  // would have, so the viewer shows it instead of the empty page. The table puts the new rows in
  // place on the main operation queue; the selection follows once they are there.
  if (!first_row_wanted()) return;
  std::weak_ptr<VLMMessageViewController> weak = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  nova::OperationQueue::main().add_block([weak] {
    auto self = weak.lock();
    // The condition is tested a second time because a row may have been selected, or the rows may
    // have gone, while this block waited in the queue.
    if (self && self->first_row_wanted()) self->table_view()->set_row_selected(0, true, true, true, false);
  });
}

bool VLMMessageViewController::first_row_wanted() {
  const auto& table = table_view();
  // reload_list sets the row to -1, so a selection recorded since then, or one the table still
  // holds, prevents an automatic choice.
  return last_message_selected_row == -1 && table->selected_rows.empty() && table->number_of_rows > 0;
}

void VLMMessageViewController::apply_appearance() {
  VLMOVLTableViewController::apply_appearance();
  apply_background();
}

void VLMMessageViewController::apply_background() {
  // An appearance change may come before the layers are built.
  if (!my_host_layer) return;
  // In dark mode the host is transparent, so whatever lies behind it supplies the color.
  my_host_layer->set_background_color(dark_mode ? nova::layer::Rgba::clear() : nova::layer::Rgba::white());
}

void VLMMessageViewController::focus_list() {
  // The widget takes focus on every call, even when the table is already the first responder among
  // the layers.
  if (auto* host = host_view()) host->grab_focus();
  const auto& table = table_view();
  if (my_first_responder == table) return;
  // The previous responder's flag is cleared before the table's is set, so the two are never
  // marked together.
  if (my_first_responder) my_first_responder->my_first_responder = false;
  my_first_responder = table;
  table->my_first_responder = true;
}

void VLMMessageViewController::notify_listeners(account_manager_change kind, bool reveal) {
  auto& manager = account_manager();
  // The selection is copied before the calls, so every listener receives the same values even if
  // one of them changes the manager's selection.
  const VLMAccountRef account = manager.my_selected_account;
  const VLMFolderRef folder = manager.my_selected_folder;
  const VLMThreadRefs threads = manager.my_selected_threads;
  manager.multi_delegate.invoke([&](VLMAccountManagerEventProtocol& listener) {
    listener.account_manager_did_change(account, folder, threads, kind, reveal);
  });
}

// ---- Looks ----

std::shared_ptr<const VLMMessageRowLook> VLMMessageViewController::look_of(nova::data::ObjectId object) {
  if (auto found = looks_.find(object); found != looks_.end()) return found->second;
  const auto& list = monitor();
  if (!list) return nullptr;
  const std::size_t index = list->index_of(object);
  try {
    // An index at or past the count marks an object outside the list, for which there is no batch.
    if (index >= list->count()) {
      // A row that has left the list: read alone, not kept.
      return read_store([&](nova::data::Transaction& t) -> std::shared_ptr<const VLMMessageRowLook> {
        VLMThreadSort row = VLMThreadSort::cast(t.object(object));
        if (!row) return nullptr;
        return std::make_shared<const VLMMessageRowLook>(VLMMessageRowLook::read(row, last_folder.in(t)));
      });
    }
    // Batches start at multiples of the batch size: index 47 gives 47 - 7 = 40, and the end is 60,
    // or 50 in a list of 50 rows. Neighbouring rows therefore share one batch instead of reading
    // overlapping ones.
    const std::size_t first = index - index % list_look_batch;
    const std::size_t end = std::min(first + list_look_batch, list->count());
    list->read([&](nova::data::ListMonitor::Rows& rows) {
      // The folder is resolved once for the batch, in the same transaction as the rows it is used
      // with.
      VLMFolder folder = last_folder.in(rows.transaction());
      for (std::size_t i = first; i < end; ++i) {
        VLMThreadSort row = VLMThreadSort::cast(rows.at(i));
        if (!row) continue;
        looks_[row.object_id()] = std::make_shared<const VLMMessageRowLook>(VLMMessageRowLook::read(row, folder));
      }
    });
  } catch (const std::exception& error) {
    log_error(std::string("row look ") + error.what());
    // Looks stored before the failure stay in the cache; the requested one is tried again on the
    // next call.
    return nullptr;
  }
  // The object is looked up anew because its row may have been skipped in the loop as not being a
  // sort row.
  auto found = looks_.find(object);
  return found == looks_.end() ? nullptr : found->second;
}

std::shared_ptr<const VLMMessageRowLook> VLMMessageViewController::look_at(std::int64_t row) {
  const auto& objects = all_objects();
  // The neighbour lookups pass -1 for the row before the first and the list's size for the row
  // after the last. The test has to come before the cast, which would turn -1 into a huge index.
  if (row < 0 || row >= static_cast<std::int64_t>(objects.size())) return nullptr;
  return look_of(objects[static_cast<std::size_t>(row)]);
}

std::shared_ptr<const VLMMessageRowLook> VLMMessageViewController::row_look(const OVLMessageTableCellView& cell) {
  // The pointer form of any_cast gives null for an empty cell or another type, where the reference
  // form would throw.
  const auto* object = std::any_cast<nova::data::ObjectId>(&cell.object);
  if (!object) return nullptr;
  return look_of(*object);
}

std::shared_ptr<const VLMMessageRowLook> VLMMessageViewController::previous_thread_sort(const OVLMessageTableCellView& cell) {
  auto row = cell.row_view.lock();
  // A cell that is no longer attached to a row view has no neighbours.
  return row ? look_at(row->row() - 1) : nullptr;
}

std::shared_ptr<const VLMMessageRowLook> VLMMessageViewController::next_thread_sort(const OVLMessageTableCellView& cell) {
  auto row = cell.row_view.lock();
  return row ? look_at(row->row() + 1) : nullptr;
}

bool VLMMessageViewController::show_icons() {
  // Comparing with a filled optional means that an absent value counts as off, as does any number
  // other than 1.
  return services_.preferences->get_integer("pref_show_icons") == std::optional<std::int64_t>(1);
}

void VLMMessageViewController::run_cell_action(vlm_action_type type, const VLMShadowRef<VLMThread>& thread) {
  VLMActionCommand command;
  command.action_type = type;
  command.threads = VLMRunActionInfo::Refs<VLMThread>{thread};
  services_.actions->run_action(std::move(command));
}

void VLMMessageViewController::request_icon(const std::optional<VLMIconSender>& sender,
                                            const std::shared_ptr<OVLMessageTableCellView>& cell) {
  // Without an icon service the request is dropped and the cell is left as it is.
  if (services_.cell_icon) services_.cell_icon(sender, cell);
}

VLMMessageRowLook::Date VLMMessageViewController::now() { return services_.now(); }

std::shared_ptr<OVLCellView> VLMMessageViewController::new_cell_view(OVLTableView&) {
  auto cell = OVLView::make<OVLMessageTableCellView>();
  // Cells hang below the table that this controller owns, so their pointer back to it is weak.
  cell->cell_delegatex =
      std::weak_ptr<OVLMessageTableCellViewProtocol>(std::static_pointer_cast<VLMMessageViewController>(shared_from_this()));
  return cell;
}

std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> VLMMessageViewController::visible_roller_cells() {
  std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> cells;
  const auto& table = table_view();
  const auto visible = table->visible_row_indexes(0);
  // Returning early also protects front() and back(), which are undefined on an empty container.
  if (visible.empty()) return cells;
  for (const auto& row : table->row_views) {
    // The first and last visible indexes are used as a range, which relies on ascending order.
    // With 5 to 12 visible, a row view kept for row 4 is passed over and row 12 is included.
    if (row->row() < visible.front() || row->row() > visible.back()) continue;
    // Cells of a kind that does not take part in icon rolling fail the cast and are left out.
    if (auto cell = std::dynamic_pointer_cast<VLMMacTableCellRollerProtocol>(row->cell_view)) cells.push_back(cell);
  }
  return cells;
}

// The message list's selection: the table's selection turned into the account manager's
// threads, kept across the appearance's reload, mark-as-read, the account manager's events, the
// next-message move, double clicks, context menus and the search box's events.
#include "List/MessageList/VLMMessageViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMLocalized.h"
#include "List/MessageList/VLMMessageRowAnnouncement.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

namespace {

// Compares ids in order, so the same threads in another order count as different. Passing both
// ends makes lists of unequal length compare unequal instead of reading past the shorter one.
bool selection_same_threads(const VLMThreadRefs& a, const VLMThreadRefs& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const VLMThreadRef& x, const VLMThreadRef& y) { return x.id() == y.id(); });
}

std::shared_ptr<nova::data::Stack> selection_stack(const VLMMessageListServices& services) {
  return services.stack ? services.stack : nova::data::Stack::default_stack();
}

}  // namespace

// Gives nullopt as soon as one selected row has no look, so callers keep the stored selection
// instead of replacing it with part of the new one. A row that has a look but no thread is merely
// skipped, so an empty list is a valid answer.
std::optional<VLMThreadRefs> VLMMessageViewController::selected_threads(const OVLTableView& table) {
  VLMThreadRefs threads;
  for (std::int64_t row : table.selected_rows) {
    auto look = look_at(row);
    if (!look) return std::nullopt;
    if (look->thread) threads.push_back(look->thread);
  }
  return threads;
}

void VLMMessageViewController::announce_selection(OVLTableView& table, std::int64_t row) {
  if (!host_view()) return;
  // The row just selected, or else the first that stays selected.
  const std::int64_t shown = table.selected_rows.contains(row)  ? row
                             : table.selected_rows.empty()      ? -1
                                                                : *table.selected_rows.begin();
  // With nothing selected, or no look for the row, only the list's general name is announced.
  const std::shared_ptr<const VLMMessageRowLook> look = shown >= 0 ? look_at(shown) : nullptr;
  if (!look) {
    ovl_accessibility::announce(*host_view(), vlm_localized("Messages"));
    return;
  }
  const VLMMessageRowAnnouncement announcement = VLMMessageRowAnnouncement::of(*look, now());
  ovl_accessibility::announce(*host_view(), announcement.label, announcement.description);
}

void VLMMessageViewController::did_change_selection(OVLTableView& table, std::int64_t row, bool, bool by_user) {
  announce_selection(table, row);
  auto& manager = account_manager();
  // Row -1 stands for an emptied selection. Listeners are told only if there were threads to
  // clear.
  if (row == -1) {
    if (!manager.my_selected_threads.empty()) {
      manager.my_selected_threads.clear();
      notify_listeners(account_manager_change::threads, false);
    }
    return;
  }
  if (table.selected_rows.empty()) return;
  const std::int64_t first = *table.selected_rows.begin();
  auto threads = selected_threads(table);
  if (!threads) return;
  // Only the user's own selection marks threads as read; reload_for_appearance passes false when
  // it restores one. A delayed mark runs after the new threads are stored below, which its check
  // depends on.
  if (by_user) mark_as_read(*threads);
  // The direction compares the first selected row with the previous one: from 3 to 5 is down, from
  // 5 to 2 is up. An unchanged first row also counts as down, and -1 means there is no previous
  // row to compare with.
  if (last_message_selected_row == -1) {
    last_message_selection_direction = message_selection_direction::none;
  } else if (first < last_message_selected_row) {
    last_message_selection_direction = message_selection_direction::up;
  } else {
    last_message_selection_direction = message_selection_direction::down;
  }
  last_message_selected_row = first;
  // Selecting the same threads again stays silent, so listeners do not redo their work.
  if (!selection_same_threads(*threads, manager.my_selected_threads)) {
    manager.my_selected_threads = *threads;
    notify_listeners(account_manager_change::threads, false);
  }
}

// Stores the selection as did_change_selection does, but marks nothing as read, announces nothing
// and takes the direction as down.
void VLMMessageViewController::did_select_all(OVLTableView& table, const std::vector<std::int64_t>&, bool, bool) {
  if (table.selected_rows.empty()) return;
  auto threads = selected_threads(table);
  if (!threads) return;
  last_message_selected_row = *table.selected_rows.begin();
  last_message_selection_direction = message_selection_direction::down;
  auto& manager = account_manager();
  if (!selection_same_threads(*threads, manager.my_selected_threads)) {
    manager.my_selected_threads = *threads;
    notify_listeners(account_manager_change::threads, false);
  }
}

// A missing stack, an empty list or a failed read gives false, so callers then send no command.
bool VLMMessageViewController::threads_in_unread(const VLMThreadRefs& threads) {
  auto stack = selection_stack(services_);
  if (!stack || threads.empty()) return false;
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
      std::vector<VLMThread> entities;
      for (const auto& ref : threads) {
        if (VLMThread thread = ref.in(t)) entities.push_back(thread);
      }
      return VLMThreadUtility::threads_in_unread(entities);
    });
  } catch (const std::exception& error) {
    log_error(std::string("mark_as_read ") + error.what());
    return false;
  }
}

// Preferences 1 to 3 pick a delay, so 2 uses mark_as_read_delays[1]; 4 turns marking off. Any
// other value, or none stored, marks at once.
void VLMMessageViewController::mark_as_read(const VLMThreadRefs& threads) {
  const auto preference = services_.preferences->get_integer("pref_mark_as_read");
  if (preference && *preference >= 1 && *preference <= 3) {
    mark_as_read_later(threads, mark_as_read_delays[*preference - 1]);
    return;
  }
  if (preference == std::optional<std::int64_t>(4)) return;
  if (!threads_in_unread(threads)) return;
  VLMActionCommand command;
  command.action_type = vlm_action_type::mark_as_read;
  command.threads = threads;
  services_.actions->run_action(std::move(command));
}

void VLMMessageViewController::mark_as_read_later(const VLMThreadRefs& threads, std::chrono::milliseconds delay) {
  // The timer holds only a weak reference, so a pending mark does not keep a closed list alive.
  // shared_from_this requires the list to be owned by a shared_ptr.
  std::weak_ptr<VLMMessageViewController> weak = std::static_pointer_cast<VLMMessageViewController>(shared_from_this());
  nova::DispatchQueue::main()->after(
      delay,
      [weak, threads] {
        if (auto self = weak.lock()) self->mark_as_read_if_still_selected(threads);
      },
      services_.clock);
}

void VLMMessageViewController::mark_as_read_if_still_selected(const VLMThreadRefs& threads) {
  // Selecting A and then B before the delay ends leaves A unmarked, because A's timer finds B
  // selected. Going back to A in time still marks it, since only the selection at this moment is
  // compared.
  if (!selection_same_threads(threads, account_manager().my_selected_threads)) return;
  // Checked again here because the threads may have been read during the delay.
  if (!threads_in_unread(threads)) return;
  VLMActionCommand command;
  command.action_type = vlm_action_type::mark_as_read;
  command.threads = threads;
  services_.actions->run_action(std::move(command));
}

void VLMMessageViewController::account_manager_did_change(const VLMAccountRef&, const VLMFolderRef& folder,
                                                          const VLMThreadRefs& threads, account_manager_change kind,
                                                          bool reveal) {
  if (kind == account_manager_change::account || kind == account_manager_change::folder) {
    // An account or folder event that leaves the list's folder unchanged causes no refetch.
    if (last_folder.id() == account_manager().my_selected_folder.id()) return;
    refetch_list();
    return;
  }
  // Without reveal, a change of threads leaves the table's selection alone. Only the first thread
  // is revealed, even when several are given.
  if (!reveal || threads.empty()) return;
  select_row_of_thread(threads.front(), folder);
}

// A thread can have several sort rows, and each is returned with its folder's id, or a null id if
// it has no folder. Ids are returned, not entities, so the result can be used after the read has
// ended.
std::vector<VLMMessageViewController::ThreadSortRow> VLMMessageViewController::sort_rows_of_threads(
    const VLMThreadRefs& threads) {
  auto stack = selection_stack(services_);
  if (!stack) return {};
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
      std::vector<ThreadSortRow> rows;
      for (const VLMThreadRef& thread : threads) {
        VLMThread entity = thread.in(t);
        if (!entity) continue;
        for (const VLMThreadSort& row : entity.sort_threads()) {
          VLMFolder row_folder = row.folder();
          rows.push_back({row.object_id(), row_folder ? row_folder.object_id() : nova::data::ObjectId()});
        }
      }
      return rows;
    });
  } catch (const std::exception& error) {
    log_error(std::string("sort rows of threads ") + error.what());
    return {};
  }
}

// Goes from the thread to its sort row in the given folder, then to that row's index in the
// monitor. If the thread has no sort row there, the selection stays as it is.
void VLMMessageViewController::select_row_of_thread(const VLMThreadRef& thread, const VLMFolderRef& folder) {
  const auto& list = monitor();
  if (!list) return;
  nova::data::ObjectId found;
  for (const ThreadSortRow& row : sort_rows_of_threads({thread})) {
    if (row.folder == folder.id()) {
      found = row.sort;
      break;
    }
  }
  if (!found) return;
  const std::size_t index = list->index_of(found);
  // An index at or past the count means the sort row is not listed. The row last selected is
  // skipped too, so it is not selected a second time.
  if (index >= list->count() || static_cast<std::int64_t>(index) == last_message_selected_row) return;
  table_view()->select_with_event(static_cast<std::int64_t>(index), nullptr, 0);
}

// Carries the selection over the base class's reload by thread, not by row number, since rows may
// be renumbered. The order matters: threads and anchor are noted first, then comes the reload, and
// only then are the rows looked up and selected.
void VLMMessageViewController::reload_for_appearance() {
  const auto& table = table_view();
  // A copy, because the account manager's list can change while the reload runs.
  const VLMThreadRefs kept = account_manager().my_selected_threads;
  if (!monitor_updater() || kept.empty()) {
    VLMOVLTableViewController::reload_for_appearance();
    return;
  }
  // The anchor's row, read while the layers still show the monitor's list (a change set that has
  // not renumbered them yet speaks of a later list).
  nova::data::ObjectId anchor;
  const auto& before = all_objects();
  // If the anchor's row is not selected or lies past the end of the list, the anchor stays null
  // and the rows are simply selected in list order.
  if (table->unapplied_change_sets() == 0 && table->selected_rows.contains(table->lastx_selected_row) &&
      table->lastx_selected_row < static_cast<std::int64_t>(before.size())) {
    anchor = before[static_cast<std::size_t>(table->lastx_selected_row)];
  }
  VLMOVLTableViewController::reload_for_appearance();

  std::set<nova::data::ObjectId> wanted;
  // This also collects the threads' sort rows in other folders; they match nothing in the pass
  // below and do no harm.
  for (const ThreadSortRow& row : sort_rows_of_threads(kept)) wanted.insert(row.sort);
  // One pass over the list's rows, in their order; the anchor is selected last, so that it is
  // the anchor again.
  const auto& after = all_objects();
  std::vector<std::int64_t> rows;
  std::optional<std::int64_t> anchor_row;
  for (std::size_t index = 0; index < after.size(); ++index) {
    if (!wanted.contains(after[index])) continue;
    if (anchor && after[index] == anchor) {
      anchor_row = static_cast<std::int64_t>(index);
    } else {
      rows.push_back(static_cast<std::int64_t>(index));
    }
  }
  // If rows 2, 5 and 9 are kept and 5 was the anchor, they are selected in the order 2, 9, 5.
  if (anchor_row) rows.push_back(*anchor_row);
  for (const std::int64_t row : rows) table->set_row_selected(row, true, false, true, false);
  // The selection as a change: the listeners hear only when its threads are not those kept
  // (a kept thread that had left the list), the empty selection when none is listed any more.
  if (table->selected_rows.empty()) {
    did_change_selection(*table, -1, false, false);
  } else {
    // Passing false for by_user keeps a restored selection from marking its threads as read.
    did_change_selection(*table, *table->selected_rows.begin(), true, false);
  }
}

void VLMMessageViewController::select_next_message() { table_view()->select_adjacent_row(+1); }

void VLMMessageViewController::did_press_row(OVLTableView&, std::int64_t row, const OVLEvent* event) {
  // The count must be exactly two, so the third press of a triple click does not open the draft
  // again.
  if (!event || event->kind != OVLEventKind::left_mouse_down || event->click_count != 2) return;
  open_draft_row(row);
}

// Acts only when the list's folder is the drafts folder; elsewhere a double click does nothing. A
// failed read is logged and opens nothing.
void VLMMessageViewController::open_draft_row(std::int64_t row) {
  bool drafts = false;
  try {
    drafts = nova::data::ReadContext(selection_stack(services_)).read([&](nova::data::Transaction& t) {
      VLMFolder folder = last_folder.in(t);
      return folder && folder.folderType() == static_cast<std::int16_t>(folder_type::draft);
    });
  } catch (const std::exception& error) {
    log_error(std::string("open_draft_row ") + error.what());
    return;
  }
  if (!drafts) return;
  auto look = look_at(row);
  if (!look || !look->message) return;
  services_.actions->edit_draft(look->message);
}

// A click inside the selection gives a menu for all selected rows, one outside it for the clicked
// row alone, without changing the selection. With rows 2 and 4 selected, a click on 4 covers both
// and a click on 6 covers only 6.
std::shared_ptr<Gio::MenuModel> VLMMessageViewController::menu_for_row(OVLTableView& table, std::int64_t row,
                                                                       const OVLEvent&) {
  if (!services_.menus) return nullptr;
  std::vector<VLMShadowRef<VLMThreadSort>> rows;
  if (table.selected_rows.contains(row)) {
    for (std::int64_t selected : table.selected_rows) {
      if (auto look = look_at(selected)) rows.push_back(look->sort);
    }
  } else if (auto look = look_at(row)) {
    rows.push_back(look->sort);
  }
  if (rows.empty()) return nullptr;
  return services_.menus->threads_of_thread_sorts(rows);
}

void VLMMessageViewController::search_field_did_change_search_info(const VLMSearchInfoRef& search_info) {
  // load_more copies this value to its trigger on each scroll, so it has to follow the search box.
  last_search_info = search_info;
  refetch_list();
}

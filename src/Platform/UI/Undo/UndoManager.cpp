/*
 * Records handlers in groups and runs a group back on undo or redo. register_handler adds to the
 * open group or, when grouping by event, opens one that lasts until the main loop is idle;
 * end_undo_grouping moves a finished group to a stack. While run_group calls a group's handlers,
 * what they register is collected into one group for the opposite stack. changed keeps the
 * attached undo and redo actions and the changed handler in step with this state.
 */
#include "Platform/UI/Undo/UndoManager.h"

#include <gio/gio.h>

#include <algorithm>

namespace nova::ui {

namespace {

constexpr const char* undo_name = "undo";
constexpr const char* redo_name = "redo";

std::string menu_title(const char* verb, const std::string& name) {
  return name.empty() ? std::string(verb) : std::string(verb) + " " + name;
}

}  // namespace

UndoManager::UndoManager() = default;

UndoManager::~UndoManager() {
  // The idle source holds a bare pointer to this object, so it must not outlive it; the same goes
  // for the actions that detach removes.
  if (event_source_ != 0) g_source_remove(event_source_);
  detach();
}

std::vector<UndoManager::Group>& UndoManager::target_stack() {
  return mode_ == Mode::undoing ? redo_stack_ : undo_stack_;
}

void UndoManager::register_handler(std::function<void()> handler) {
  // A new change makes the undone ones unrepeatable; registrations made during undo or redo leave
  // the redo stack alone.
  if (mode_ == Mode::normal) redo_stack_.clear();
  if (level_ == 0 && collect_) {
    collect_->handlers.push_back(std::move(handler));
    return;
  }
  if (level_ == 0) {
    if (!groups_by_event_) {
      g_warning("undo registration outside a group while grouping by event is off");
      return;
    }
    begin_undo_grouping();
    event_group_ = true;
    // The idle source closes the group after the waiting events of default priority, so the
    // registrations of one event become one undo step.
    event_source_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer self) -> gboolean {
          auto* manager = static_cast<UndoManager*>(self);
          // Cleared first, so close_event_group does not remove the source that is running;
          // returning G_SOURCE_REMOVE does that.
          manager->event_source_ = 0;
          manager->close_event_group();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
  open_->handlers.push_back(std::move(handler));
  changed();
}

void UndoManager::close_event_group() {
  if (event_source_ != 0) {
    g_source_remove(event_source_);
    event_source_ = 0;
  }
  if (!event_group_) return;
  event_group_ = false;
  level_ = 1;
  end_undo_grouping();
}

void UndoManager::begin_undo_grouping() {
  if (level_++ == 0) open_ = std::make_unique<Group>();
}

void UndoManager::end_undo_grouping() {
  if (level_ == 0) {
    g_warning("end_undo_grouping without an open group");
    return;
  }
  // Inner groups add to the outermost one: after begin, begin, end the level is 1 and the group
  // stays open.
  if (--level_ > 0) return;
  std::unique_ptr<Group> group = std::move(open_);
  if (!group || group->handlers.empty()) return;
  if (collect_) {
    if (!group->name.empty()) collect_->name = group->name;
    for (auto& handler : group->handlers) collect_->handlers.push_back(std::move(handler));
    return;
  }
  target_stack().push_back(std::move(*group));
  changed();
}

int UndoManager::grouping_level() const { return level_; }

void UndoManager::set_groups_by_event(bool on) { groups_by_event_ = on; }

void UndoManager::set_action_name(const std::string& name) {
  if (open_) {
    open_->name = name;
  } else if (collect_) {
    collect_->name = name;
  } else if (!target_stack().empty()) {
    target_stack().back().name = name;
  }
  changed();
}

// An open event group counts because undo closes it first; a group opened by hand does not, as
// run_group refuses while the level is above 0.
bool UndoManager::can_undo() const { return !undo_stack_.empty() || (open_ && !open_->handlers.empty() && event_group_); }
bool UndoManager::can_redo() const { return !redo_stack_.empty(); }

std::string UndoManager::undo_action_name() const {
  if (event_group_ && open_ && !open_->handlers.empty()) return open_->name;
  return undo_stack_.empty() ? std::string() : undo_stack_.back().name;
}

std::string UndoManager::redo_action_name() const {
  return redo_stack_.empty() ? std::string() : redo_stack_.back().name;
}

std::string UndoManager::undo_menu_title() const { return menu_title("Undo", undo_action_name()); }
std::string UndoManager::redo_menu_title() const { return menu_title("Redo", redo_action_name()); }

void UndoManager::undo() {
  close_event_group();
  run_group(undo_stack_, Mode::undoing);
}

void UndoManager::redo() {
  close_event_group();
  run_group(redo_stack_, Mode::redoing);
}

void UndoManager::run_group(std::vector<Group>& from, Mode mode) {
  if (mode_ != Mode::normal || level_ != 0 || from.empty()) return;
  // Taken off the stack before its handlers run, so they can change the stacks without touching
  // the running group.
  Group group = std::move(from.back());
  from.pop_back();
  mode_ = mode;
  collect_ = std::make_unique<Group>();
  collect_->name = group.name;
  // Handlers A, B, C run as C, B, A; if each registers its inverse, the opposite run goes
  // backwards through those, in the order A, B, C.
  for (auto it = group.handlers.rbegin(); it != group.handlers.rend(); ++it) (*it)();
  std::unique_ptr<Group> opposite = std::move(collect_);
  // Has to come before the mode is reset, as target_stack picks the stack by the mode: redo while
  // undoing, undo otherwise.
  if (!opposite->handlers.empty()) target_stack().push_back(std::move(*opposite));
  mode_ = Mode::normal;
  changed();
}

void UndoManager::remove_all_actions() {
  close_event_group();
  undo_stack_.clear();
  redo_stack_.clear();
  changed();
}

void UndoManager::attach(GActionMap* map) {
  detach();
  if (!map) return;
  map_ = G_ACTION_MAP(g_object_ref(map));
  auto make = [this](const char* name, void (*run)(UndoManager&)) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    struct Call {
      UndoManager* manager;
      void (*run)(UndoManager&);
    };
    g_signal_connect_data(
        action, "activate",
        G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          auto* call = static_cast<Call*>(data);
          call->run(*call->manager);
        }),
        new Call{this, run}, [](gpointer data, GClosure*) { delete static_cast<Call*>(data); }, GConnectFlags(0));
    // The map takes its own reference; the one from creation is kept in the member until detach.
    g_action_map_add_action(map_, G_ACTION(action));
    return action;
  };
  undo_action_ = make(undo_name, [](UndoManager& manager) { manager.undo(); });
  redo_action_ = make(redo_name, [](UndoManager& manager) { manager.redo(); });
  // New actions start enabled, so their real state is set here.
  changed();
}

void UndoManager::detach() {
  if (!map_) return;
  for (GSimpleAction** action : {&undo_action_, &redo_action_}) {
    const char* name = g_action_get_name(G_ACTION(*action));
    // Another action may have been put under this name since; that one stays in the map.
    if (g_action_map_lookup_action(map_, name) == G_ACTION(*action)) g_action_map_remove_action(map_, name);
    g_object_unref(*action);
    *action = nullptr;
  }
  g_object_unref(map_);
  map_ = nullptr;
}

void UndoManager::set_changed_handler(std::function<void()> handler) { changed_handler_ = std::move(handler); }

void UndoManager::changed() {
  if (undo_action_) g_simple_action_set_enabled(undo_action_, can_undo());
  if (redo_action_) g_simple_action_set_enabled(redo_action_, can_redo());
  if (changed_handler_) changed_handler_();
}

}  // namespace nova::ui

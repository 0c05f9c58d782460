// An undo manager for the windows: a stack of undo groups and a stack of redo groups, each
// group a list of handlers (each registered with the one object it is called with) and the name
// of the command it takes back ("Archive").
//
// Undoing a group runs its handlers, last registered first; what they register meanwhile lands
// on the redo stack as one group, and redoing does the same the other way round, so a handler
// that registers its opposite makes undo and redo alternate. A registration outside undo and
// redo clears the redo stack.
//
// Groups: begin_undo_grouping / end_undo_grouping open and close an explicit group (they nest;
// the outermost one counts). While grouping by event is on (the default), a registration
// outside an explicit group opens a group that closes at the end of the current main-loop
// iteration, so every registration made for one event is one entry; with grouping by event off
// a registration needs an explicit group (one made outside is dropped with a warning).
//
// attach() exposes the manager as the actions "undo" and "redo" of a GActionMap (a window,
// an application or a plain action group): each is enabled while there is something to undo
// (redo). The entry's name labels a menu item through undo_menu_title() / redo_menu_title(),
// and every change of the stacks is reported to the changed handler.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GActionMap GActionMap;
typedef struct _GSimpleAction GSimpleAction;

namespace nova::ui {

class UndoManager {
 public:
  UndoManager();
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Registers `handler` to be called with `object` when the current group is undone (or, while
  // undoing, redone).
  template <class Object>
  void register_undo(std::function<void(const Object&)> handler, Object object) {
    register_handler([handler = std::move(handler), object = std::move(object)] { handler(object); });
  }
  void register_handler(std::function<void()> handler);

  void begin_undo_grouping();
  void end_undo_grouping();
  int grouping_level() const;
  bool groups_by_event() const { return groups_by_event_; }
  void set_groups_by_event(bool on);

  // Names the open group (else the newest group of the stack registrations go to).
  void set_action_name(const std::string& name);

  bool can_undo() const;
  bool can_redo() const;
  // The name of the group undo (redo) would take; empty when none.
  std::string undo_action_name() const;
  std::string redo_action_name() const;
  // "Undo Archive", "Undo" without a name (the same for redo).
  std::string undo_menu_title() const;
  std::string redo_menu_title() const;
  bool is_undoing() const { return mode_ == Mode::undoing; }
  bool is_redoing() const { return mode_ == Mode::redoing; }

  // Runs the newest undo (redo) group; nothing when there is none or one is already running.
  void undo();
  void redo();
  void remove_all_actions();

  // Adds the actions "undo" and "redo" to the map (replacing ones of those names); they stay
  // until detach() or the manager goes.
  void attach(GActionMap* map);
  void detach();
  void set_changed_handler(std::function<void()> handler);

 private:
  struct Group {
    std::string name;
    std::vector<std::function<void()>> handlers;
  };
  enum class Mode { normal, undoing, redoing };

  std::vector<Group>& target_stack();
  void close_event_group();
  void run_group(std::vector<Group>& from, Mode mode);
  void changed();

  std::vector<Group> undo_stack_;
  std::vector<Group> redo_stack_;
  // The group being filled (explicit or by event), or none.
  std::unique_ptr<Group> open_;
  // The group that collects what an undo (redo) registers, while one runs.
  std::unique_ptr<Group> collect_;
  int level_ = 0;
  bool event_group_ = false;
  unsigned event_source_ = 0;
  bool groups_by_event_ = true;
  Mode mode_ = Mode::normal;
  std::function<void()> changed_handler_;
  GActionMap* map_ = nullptr;
  GSimpleAction* undo_action_ = nullptr;
  GSimpleAction* redo_action_ = nullptr;
};

}  // namespace nova::ui

#include "Platform/UI/ModalRun.h"

#include "Platform/UI/WeakWindow.h"
#include "Platform/UI/WindowCloseKeys.h"

#include <gtkmm/window.h>

#include <vector>

namespace nova::ui {

namespace {

struct Run {
  int id = 0;
  WeakWindow window;
  sigc::connection hidden;
  std::function<void()> ended;
};

std::vector<Run>& runs() {
  static std::vector<Run> list;
  return list;
}

// Ends the run `id` (if it is still running): takes it off the list, then tells its owner.
void end_run(int id, bool keep_modal) {
  auto& list = runs();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->id != id) continue;
    Run run = std::move(*it);
    list.erase(it);
    run.hidden.disconnect();
    if (Gtk::Window* window = run.window.get(); window && !keep_modal) window->set_modal(false);
    if (run.ended) run.ended();
    return;
  }
}

}  // namespace

void ModalRun::begin(Gtk::Window& window, std::function<void()> ended) {
  static int next_id = 1;
  const int id = next_id++;
  Run run;
  run.id = id;
  run.window = WeakWindow(&window);
  run.ended = std::move(ended);
  run.hidden = window.signal_hide().connect([id] { end_run(id, true); });
  runs().push_back(std::move(run));
  // Escape cancels the window as its close button does (a window that refuses to close, such as
  // one left only through its own button, stays).
  close_with_escape(window);
  window.set_modal(true);
  window.present();
}

void ModalRun::stop() {
  if (!runs().empty()) end_run(runs().back().id, false);
}

bool ModalRun::is_running() { return !runs().empty(); }

Gtk::Window* ModalRun::current_window() { return runs().empty() ? nullptr : runs().back().window.get(); }

}  // namespace nova::ui

// The end of the desktop session told by its session manager (org.gnome.SessionManager): the
// application registers with it as a client, its query-end runs the handler, and while the
// handler's question or the work it waits for goes on, one logout inhibitor keeps the session
// from ending under it. Main thread.
#pragma once

#include <functional>

namespace Gtk {
class Application;
}

class VLMSessionEnd {
 public:
  static constexpr const char* inhibit_reason = "Nova is finishing its work";

  // Has the application register with the session manager (call before it is registered) and
  // runs `query_end` on each query-end.
  void watch(Gtk::Application& application, std::function<void()> query_end);
  // Holds the logout inhibitor (once; again while held changes nothing). Without a session
  // manager nothing is held.
  void inhibit();
  // Lets it go (nothing when none is held).
  void uninhibit();
  bool inhibited() const { return cookie_ != 0; }

 private:
  Gtk::Application* application_ = nullptr;
  unsigned cookie_ = 0;
};

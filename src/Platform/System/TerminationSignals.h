// The signals that ask a process to end: SIGTERM (the session ending without its protocol, a
// service manager, `timeout`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal gone).
// While watched, none of them ends the process by itself: each one arriving is handed to the
// handler on the main thread (through the default main context), with its number. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nova {

class TerminationSignals {
 public:
  using Handler = std::function<void(int signal)>;

  // Watches the three signals (replacing an earlier handler) until unwatch().
  static void watch(Handler handler);
  // Gives the three signals back their default action.
  static void unwatch();

  static const std::vector<int>& signals();
  // "SIGTERM", "SIGINT", "SIGHUP"; the number for any other.
  static std::string name(int signal);
};

}  // namespace nova

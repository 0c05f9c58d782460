#include "Platform/System/TerminationSignals.h"

#include <glib-unix.h>

#include <csignal>

namespace nova {

namespace {

struct Watch {
  TerminationSignals::Handler handler;
  std::vector<guint> sources;
};

Watch& current() {
  static Watch watch;
  return watch;
}

gboolean arrived(gpointer data) {
  const int signal = GPOINTER_TO_INT(data);
  // A copy: the handler may unwatch.
  TerminationSignals::Handler handler = current().handler;
  if (handler) handler(signal);
  return G_SOURCE_CONTINUE;
}

}  // namespace

const std::vector<int>& TerminationSignals::signals() {
  static const std::vector<int> all = {SIGTERM, SIGINT, SIGHUP};
  return all;
}

std::string TerminationSignals::name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return std::to_string(signal);
  }
}

void TerminationSignals::watch(Handler handler) {
  Watch& watch = current();
  watch.handler = std::move(handler);
  if (!watch.sources.empty()) return;
  for (int signal : signals()) watch.sources.push_back(g_unix_signal_add(signal, arrived, GINT_TO_POINTER(signal)));
}

void TerminationSignals::unwatch() {
  Watch& watch = current();
  for (guint source : watch.sources) g_source_remove(source);
  watch.sources.clear();
  watch.handler = nullptr;
  for (int signal : signals()) std::signal(signal, SIG_DFL);
}

}  // namespace nova

#include "App/Demo/VLMStartupTiming.h"

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

double vlm_process_age_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis; the start time is field 22 of the whole line.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 22) {
      start_ticks = std::stoull(field);
      break;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long vlm_peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

namespace {

struct FirstFrameWatch {
  std::function<void()> drawn;
  gulong handler = 0;
  GdkFrameClock* clock = nullptr;
};

void first_frame_painted(GdkFrameClock* clock, gpointer data) {
  auto* watch = static_cast<FirstFrameWatch*>(data);
  g_signal_handler_disconnect(clock, watch->handler);
  auto drawn = std::move(watch->drawn);
  delete watch;
  if (drawn) drawn();
}

}  // namespace

void vlm_on_first_frame(Gtk::Window& window, std::function<void()> drawn) {
  auto connect = [&window, drawn = std::move(drawn)]() mutable {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    if (!clock) return;
    auto* watch = new FirstFrameWatch{std::move(drawn), 0, clock};
    watch->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(first_frame_painted), watch);
  };
  if (window.get_realized()) {
    connect();
  } else {
    auto once = std::make_shared<sigc::connection>();
    *once = window.signal_realize().connect([connect, once]() mutable {
      once->disconnect();
      connect();
    });
  }
}

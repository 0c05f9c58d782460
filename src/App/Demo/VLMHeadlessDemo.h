// What the person (or the script) who launched Nova sees on standard output, and the endings of
// the unattended runs. Always: the start-up report (VLMStartupReport) and "start-up done: ..."
// or "start-up failed: the store could not be opened". Then:
// - the headless demo: once the start-up and the first sync have been reported (or the store's
//   error alert has been shown), the window set to 1280 wide, "main window 1280 wide: panes
//   <sidebar> <list> <viewer>", "alerts shown: N", a picture of the main window in the
//   screenshot file, and the end of the process; before the picture, once the store is open,
//   a message to the sample mailbox's second account is written and sent (VLMDemoSend) and
//   the picture shows the Sent folder;
// - "main window shown: N toolbar items" once the launch has shown the main window;
// - the start-up report: "startup-report first-frame <ms> ms" when the main window has drawn
//   its first frame, "startup-report peak-rss <kB> kB" once the start-up is done, then the end.
// Both unattended runs end the way a quit without questions does (VLMProcessEnd): the store's
// writer queue drained and the store closed before the application quits. Main thread only.
#pragma once

#include "App/Demo/VLMDemoSend.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

namespace Gtk {
class Window;
}
class VLMAppDelegate;
class VLMStartupReport;

struct VLMDemoOptions {
  bool headless_demo = false;
  bool startup_report = false;
  std::optional<std::filesystem::path> screenshot;
};

class VLMHeadlessDemo : public std::enable_shared_from_this<VLMHeadlessDemo> {
 public:
  VLMHeadlessDemo(std::shared_ptr<VLMAppDelegate> delegate, VLMDemoOptions options);
  ~VLMHeadlessDemo();

  // Before the launch: the start-up report.
  void start_watching();
  // After the launch has shown the main window.
  void window_shown();
  // The launch's outcome.
  void startup_done(bool started);

  // Before its picture the demo's main window takes this width.
  static constexpr int demo_width = 1280;
  // The viewer has loaded a thread's page; the picture waits for the first one (at most
  // page_wait_polls polls after the settling).
  static void note_page_shown();
  static constexpr int page_wait_polls = 150;

  // The welcome sheet's picture next to the main window's: "<stem>-welcome<extension>".
  static std::filesystem::path welcome_screenshot(const std::filesystem::path& screenshot);

 private:
  bool poll();
  void finish();

  std::shared_ptr<VLMAppDelegate> delegate_;
  VLMDemoOptions options_;
  std::shared_ptr<VLMStartupReport> report_;
  std::optional<bool> started_;
  bool first_frame_reported_ = false;
  bool finished_ = false;
  int settle_polls_ = 0;
  // Polls after the first frame before the peak memory is read: the start-up's work done a
  // moment after the first frame is part of the peak. After them it is read once no list
  // holds only its first rows (the rest of the message list's rows read), or after 10 s.
  static constexpr int peak_wait_polls = 5;
  static constexpr int peak_wait_most_polls = 100;
  int peak_polls_ = 0;
  int page_drawn_polls_ = 0;
  VLMDemoSend send_;
  bool sent_ = false;
  int sent_polls_ = 0;
  std::set<Gtk::Window*> alerts_seen_;
};

#include "App/Demo/VLMHeadlessDemo.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Demo/VLMDemoOutput.h"
#include "App/Demo/VLMStartupReport.h"
#include "App/Demo/VLMStartupTiming.h"
#include "App/Main/VLMMainSplitView.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/UI/WindowScreenshot.h"

#include <atomic>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>

VLMHeadlessDemo::VLMHeadlessDemo(std::shared_ptr<VLMAppDelegate> delegate, VLMDemoOptions options)
    : delegate_(std::move(delegate)), options_(std::move(options)) {}

VLMHeadlessDemo::~VLMHeadlessDemo() = default;

std::filesystem::path VLMHeadlessDemo::welcome_screenshot(const std::filesystem::path& screenshot) {
  std::filesystem::path welcome = screenshot;
  welcome.replace_filename(screenshot.stem().string() + "-welcome" + screenshot.extension().string());
  return welcome;
}

void VLMHeadlessDemo::start_watching() {
  std::optional<std::filesystem::path> welcome;
  if (options_.screenshot) welcome = welcome_screenshot(*options_.screenshot);
  report_ = std::make_shared<VLMStartupReport>(delegate_, options_.headless_demo, welcome);
  report_->start();
}

void VLMHeadlessDemo::window_shown() {
  if (!delegate_->window) return;
  const size_t items = delegate_->window->toolbar() ? delegate_->window->toolbar()->item_identifiers().size() : 0;
  demo_say("main window shown: " + std::to_string(items) + " toolbar items");
  if (options_.startup_report) {
    std::weak_ptr<VLMHeadlessDemo> weak = weak_from_this();
    vlm_on_first_frame(*delegate_->window, [weak] {
      auto self = weak.lock();
      if (!self) return;
      char line[96];
      std::snprintf(line, sizeof line, "startup-report first-frame %.1f ms", vlm_process_age_ms());
      demo_say(line);
      self->first_frame_reported_ = true;
    });
  }
  if (options_.headless_demo || options_.startup_report) {
    auto self = shared_from_this();
    Glib::signal_timeout().connect([self] { return self->poll(); }, 100);
  }
}

void VLMHeadlessDemo::startup_done(bool started) {
  started_ = started;
  if (started) {
    demo_say("start-up done: " + VLMStartupReport::selection_line(*VLMAccountManager::shared()));
  } else {
    demo_say("start-up failed: the store could not be opened");
  }
}

namespace {
std::atomic<bool> demo_page_shown{false};
}  // namespace

void VLMHeadlessDemo::note_page_shown() { demo_page_shown = true; }

bool VLMHeadlessDemo::poll() {
  if (finished_) return false;
  VLMMainWindow* main_window = delegate_->window.get();
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window != main_window && window->get_visible() && window->get_transient_for() == main_window &&
        window->get_modal()) {
      alerts_seen_.insert(window);
    }
  }
  if (!started_) return true;
  if (options_.startup_report) {
    if (!first_frame_reported_ || ++peak_polls_ < peak_wait_polls) return true;
    if (nova::data::ListMonitor::lists_with_rest_to_read() > 0 && peak_polls_ < peak_wait_most_polls) return true;
    demo_say("startup-report peak-rss " + std::to_string(vlm_peak_rss_kb()) + " kB");
    finish();
    return false;
  }
  const bool settled = *started_ ? report_->sync_reported() : !alerts_seen_.empty();
  if (!settled) return true;
  // The window at the width of the demo's screen, then three seconds more, so that what just
  // changed is laid out and drawn, and the rows the refresh brought have slid in, before the
  // picture.
  if (settle_polls_++ == 0 && main_window) main_window->set_default_size(demo_width, 760);
  if (settle_polls_ < 30) return true;
  VLMMainSplitView* split = delegate_->main_controller ? delegate_->main_controller->split_view_controller : nullptr;
  if (main_window && main_window->get_width() != demo_width && settle_polls_ < 50) return true;
  // The viewer's first page, then a few frames for it to be drawn.
  if (!demo_page_shown.load() && settle_polls_ < 30 + page_wait_polls) return true;
  if (demo_page_shown.load() && ++page_drawn_polls_ < 30) return true;
  // Then the demo's message is written, sent and looked for in Sent: that folder's first page,
  // and a few frames for it to be drawn.
  if (*started_ && !sent_) {
    if (!send_.step()) return true;
    sent_ = true;
    demo_page_shown = false;
    page_drawn_polls_ = 0;
    return true;
  }
  if (sent_ && !demo_page_shown.load() && ++sent_polls_ < page_wait_polls) return true;
  if (sent_ && demo_page_shown.load() && ++page_drawn_polls_ < 30) return true;
  if (split && split->pane(0) && split->pane(1) && split->pane(2)) {
    demo_say("main window " + std::to_string(main_window->get_width()) + " wide: panes " +
             std::to_string(split->pane(0)->get_width()) + " " + std::to_string(split->pane(1)->get_width()) + " " +
             std::to_string(split->pane(2)->get_width()));
  }
  demo_say("alerts shown: " + std::to_string(alerts_seen_.size()));
  if (options_.screenshot && main_window && nova::ui::save_window_screenshot(*main_window, *options_.screenshot)) {
    demo_say("screenshot " + options_.screenshot->string());
  }
  finish();
  return false;
}

// The end a real quit takes: the store's writer queue drained, the store closed, then the
// application quits.
void VLMHeadlessDemo::finish() {
  finished_ = true;
  delegate_->quit_without_questions(options_.startup_report ? "start-up reported" : "headless demo done");
}

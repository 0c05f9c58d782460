// The application delegate's quit sequence: the termination reply over the three checks and
// their alerts, "Complete and Quit" with its one-second poll, the "Quit" path without questions
// (signals, the notification), the session manager's query-end, and the end of the process.
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Manager/VLMComposerContentController.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "App/Quit/VLMFinishingNotice.h"
#include "App/Quit/VLMProcessEnd.h"
#include "App/Quit/VLMQuitAlerts.h"
#include "App/Quit/VLMSessionEnd.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/TerminationSignals.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMWindowQueries.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

namespace {

using Next = std::function<void(bool)>;

// "Wait" (or the alert closed otherwise) cancels; "Complete and Quit" starts the poll and
// cancels this request; "Quit" records the dirty close and lets the next check run.
void answer_work_alert(const std::shared_ptr<VLMAppDelegate>& self, VLMAppLifeCycle& life_cycle, int button,
                       const Next& next) {
  switch (button) {
    case static_cast<int>(quit_answer::second):
      self->complete_and_quit();
      next(true);
      break;
    case static_cast<int>(quit_answer::third):
      life_cycle.dirty_close = true;
      next(false);
      break;
    default:
      next(true);
      break;
  }
}

}  // namespace

// Resolved anew on each call, so a manager placed in quit_targets replaces the shared one for
// every later step of the quit.
VLMActionManager& VLMAppDelegate::quit_actions() {
  return quit_targets.actions ? *quit_targets.actions : VLMActionManager::shared();
}

VLMAppLifeCycle& VLMAppDelegate::quit_life_cycle() {
  return post_load_targets.life_cycle ? *post_load_targets.life_cycle : VLMAppLifeCycle::shared();
}

// Chains the checks: drafts, then messages being sent, then pending operations. Each calls its
// continuation with true to cancel or false to go on, and the first true ends the chain. With
// nothing open or running, the reply arrives before this method returns; otherwise it comes later,
// from an alert's button.
void VLMAppDelegate::application_should_terminate(TerminateReply reply) {
  // The poll of complete_and_quit depends on this shortcut: its terminate() gets terminate_now
  // here, without a second round of alerts.
  if (quit_life_cycle().terminating) {
    if (reply) reply(terminate_reply::terminate_now);
    return;
  }
  const bool asking = !waiting_replies_.empty();
  // Even an empty reply is stored, because a non-empty list is what marks a question as in
  // progress.
  waiting_replies_.push_back(std::move(reply));
  if (asking) return;  // the question on screen answers this request too
  auto self = shared_from_this();
  check_editing_drafts([self](bool cancel) {
    if (cancel) return self->answer_termination(terminate_reply::terminate_cancel);
    self->check_sending_messages([self](bool cancel) {
      if (cancel) return self->answer_termination(terminate_reply::terminate_cancel);
      self->check_pending_operations([self](bool cancel) {
        self->answer_termination(cancel ? terminate_reply::terminate_cancel : terminate_reply::terminate_now);
      });
    });
  });
}

// The list is emptied before any reply runs. A reply that asks to terminate again therefore starts
// a new round of checks instead of joining the one just answered.
void VLMAppDelegate::answer_termination(terminate_reply reply) {
  std::vector<TerminateReply> waiting = std::move(waiting_replies_);
  waiting_replies_.clear();
  for (const auto& answer : waiting) {
    if (answer) answer(reply);
  }
}

void VLMAppDelegate::terminate() {
  auto self = shared_from_this();
  application_should_terminate([self](terminate_reply reply) {
    if (reply == terminate_reply::terminate_now) self->end_process();
  });
}

// Both outcomes of the alert cancel this request. With the second button the poll ends the process
// later; with any other button the drafts stay open.
void VLMAppDelegate::check_editing_drafts(std::function<void(bool)> next) {
  if (VLMWindowQueries::composer_view_controllers<VLMComposerContentController>().empty()) return next(false);
  auto self = shared_from_this();
  nova::ui::show_alert(vlm_quit_alert_content(quit_alert::editing_draft, app_display_title), nullptr,
                       [self, next](int button) {
                         if (button == static_cast<int>(quit_answer::second)) {
                           // Has to precede complete_and_quit, which hides the windows that
                           // force_close_composers looks for.
                           self->force_close_composers();
                           self->complete_and_quit();
                         }
                         next(true);
                       });
}

void VLMAppDelegate::check_sending_messages(std::function<void(bool)> next) {
  if (quit_actions().sending_guids().empty()) return next(false);
  auto self = shared_from_this();
  nova::ui::show_alert(vlm_quit_alert_content(quit_alert::sending_messages, app_display_title), nullptr,
                       [self, next](int button) { answer_work_alert(self, self->quit_life_cycle(), button, next); });
}

// Acting operations are asked about last, so a "Quit" given here leads straight to terminate_now.
void VLMAppDelegate::check_pending_operations(std::function<void(bool)> next) {
  if (quit_actions().acting() < 1) return next(false);
  auto self = shared_from_this();
  nova::ui::show_alert(vlm_quit_alert_content(quit_alert::pending_operations, app_display_title), nullptr,
                       [self, next](int button) { answer_work_alert(self, self->quit_life_cycle(), button, next); });
}

// Starts the waiting quit: the windows disappear at once, while the process lives on until
// ready_to_quit holds. The terminating flag is set first and doubles as the guard against a second
// start, so the timer and the notice are set up by one call only.
void VLMAppDelegate::complete_and_quit() {
  VLMAppLifeCycle& life_cycle = quit_life_cycle();
  if (life_cycle.terminating) return;
  life_cycle.terminating = true;
  log_info("complete_and_quit");
  hide_windows();
  VLMActionManager& actions = quit_actions();
  if (!actions.terminating()) actions.set_terminating();
  // session_end is null until watch_session_end has run; the quit then goes on without an
  // inhibitor.
  if (session_end) session_end->inhibit();
  if (!app_close_timer) {
    // The delegate owns the timer, so a strong capture in its callback would form a cycle and keep
    // both alive.
    std::weak_ptr<VLMAppDelegate> weak = weak_from_this();
    app_close_timer = std::make_shared<VLMRepeater>(
        std::chrono::seconds(1), nova::RepeatMode::infinite, nova::Duration{0}, nova::DispatchQueue::main(),
        [weak](VLMRepeater&) {
          if (auto self = weak.lock()) self->close_timer_tick();
        },
        quit_targets.clock);
  }
  app_close_timer->start();
  post_finishing_notice();
}

// Relies on terminating being set already: terminate() then goes directly to end_process.
void VLMAppDelegate::close_timer_tick() {
  if (ready_to_quit()) terminate();
}

// All conditions must hold in the same tick. With no message being sent and acting at 0 but
// handing_over at 1, the answer is false and the next tick asks again; once that is 0 too, an open
// composer or one pending save still delays the end. A null launcher counts as having no pending
// saves.
bool VLMAppDelegate::ready_to_quit() {
  VLMActionManager& actions = quit_actions();
  if (!actions.sending_guids().empty() || actions.acting() > 0 || actions.handing_over() > 0) return false;
  if (!VLMWindowQueries::composer_view_controllers<VLMComposerContentController>().empty()) return false;
  const auto launcher = VLMComposerLauncher::shared();
  return !launcher || launcher->pending_composer_saves() == 0;
}

void VLMAppDelegate::application_will_terminate() {
  log_verbose("applicationWillTerminate");
  life_cycle_reachability().stop_listening();
}

// Unlike complete_and_quit, this waits for no poll: it records a dirty close and goes straight to
// end_process. It may also overtake a running "Complete and Quit", whose timer end_process pauses.
// Once the process end has started, further calls only log their reason.
void VLMAppDelegate::quit_without_questions(const std::string& reason) {
  log_info("quit: " + reason);
  if (process_end && process_end->started()) return;
  VLMAppLifeCycle& life_cycle = quit_life_cycle();
  life_cycle.terminating = true;
  life_cycle.dirty_close = true;
  VLMActionManager& actions = quit_actions();
  if (!actions.terminating()) actions.set_terminating();
  // Before the windows are hidden: only visible composers are found.
  force_close_composers();
  hide_windows();
  end_process();
}

void VLMAppDelegate::quit_now() { quit_without_questions("Quit Now"); }

// The inhibitor is taken before any question, so the session is held while an alert is open. On
// terminate_now it stays until the completion in end_process releases it.
void VLMAppDelegate::session_query_end() {
  log_info("query-end");
  if (session_end) session_end->inhibit();
  // "Complete and Quit" is running: its poll ends the process, under the inhibitor.
  if (quit_life_cycle().terminating) return;
  auto self = shared_from_this();
  application_should_terminate([self](terminate_reply reply) {
    if (reply == terminate_reply::terminate_now) {
      self->end_process();
    } else if (!self->quit_life_cycle().terminating && self->session_end) {
      // "Complete and Quit" also answers with a cancel, but has set terminating by then; its poll
      // still needs the inhibitor, so only a plain cancel releases it.
      self->session_end->uninhibit();
    }
  });
}

// Repeated calls keep the same VLMSessionEnd, and with it any inhibitor already held.
void VLMAppDelegate::watch_session_end(Gtk::Application& application) {
  if (!session_end) session_end = std::make_unique<VLMSessionEnd>();
  std::weak_ptr<VLMAppDelegate> weak = weak_from_this();
  session_end->watch(application, [weak] {
    if (auto self = weak.lock()) self->session_query_end();
  });
}

void VLMAppDelegate::watch_termination_signals() {
  std::weak_ptr<VLMAppDelegate> weak = weak_from_this();
  nova::TerminationSignals::watch([weak](int signal) {
    if (auto self = weak.lock()) self->quit_without_questions("signal " + nova::TerminationSignals::name(signal));
  });
}

// Returns true when a quit is under way and the notice was posted again; false means that nothing
// was done.
bool VLMAppDelegate::remind_finishing() {
  if (!quit_life_cycle().terminating) return false;
  post_finishing_notice();
  return true;
}

// The common end of the accepted reply, the poll and the signal path. These can overlap, so
// started() turns later calls into no-ops. The poll and the reachability listener stop first, then
// finish() works with the action manager, and its completion undoes the inhibitor, notice and hold
// before the application quits.
void VLMAppDelegate::end_process() {
  if (!process_end) process_end = std::make_shared<VLMProcessEnd>();
  if (process_end->started()) return;
  if (app_close_timer) app_close_timer->pause();
  application_will_terminate();
  // The application lives on until the store is closed, also once no window holds it.
  GApplication* held = g_application_get_default();
  if (held) g_application_hold(held);
  // Keeps the delegate alive until the completion has run, since that uses session_end and
  // quit_targets.
  auto self = shared_from_this();
  process_end->finish(quit_actions(), [self, held] {
    if (self->session_end) self->session_end->uninhibit();
    GApplication* application = g_application_get_default();
    VLMFinishingNotice::withdraw(application);
    // Releases the same pointer that was held, so hold and release stay paired even if the default
    // application differs by now.
    if (held) g_application_release(held);
    // A supplied exit replaces g_application_quit entirely.
    if (self->quit_targets.exit) {
      self->quit_targets.exit();
    } else if (application) {
      g_application_quit(application);
    }
  });
}

// Windows whose content is not a composer, or that have no controller, are skipped and stay open.
void VLMAppDelegate::force_close_composers() {
  for (Gtk::Window* window : VLMWindowQueries::visible_composer_windows<VLMComposerContentController>()) {
    const auto controller = VLMGenericWindowController::controller_of(window);
    const auto composer =
        controller ? std::dynamic_pointer_cast<VLMComposerContentController>(controller->content_view_controller())
                   : nullptr;
    if (!composer) continue;
    // Set before close(), so the composer already carries the flag when the close request reaches
    // it.
    composer->set_force_closing(true);
    window->close();
  }
}

void VLMAppDelegate::hide_windows() {
  for (Gtk::Window* window : VLMWindowQueries::windows_except_status_bar()) {
    if (window->get_visible()) window->hide();
  }
}

// A supplied target takes the place of the desktop notice, for complete_and_quit and
// remind_finishing alike.
void VLMAppDelegate::post_finishing_notice() {
  if (quit_targets.post_finishing_notice) {
    quit_targets.post_finishing_notice();
  } else {
    VLMFinishingNotice::post(g_application_get_default());
  }
}

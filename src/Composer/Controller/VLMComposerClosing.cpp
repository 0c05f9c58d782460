// Closing a composer: the decision every close comes to, the save-draft sheet and its answers,
// the end of the composer's background work and the discarding of its draft.
#include "Composer/Controller/VLMComposerViewController.h"

#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Alert.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

namespace {

// The numbers are positions in the sheet's button list: 0 Save, 1 Cancel, 2 Discard. Any other
// answer counts as Cancel, which neither stores nor deletes anything.
close_choice choice_of_button(int button) {
  switch (button) {
    case 0: return close_choice::save;
    case 2: return close_choice::discard;
    default: return close_choice::cancel;
  }
}

}  // namespace

void VLMComposerViewController::window_should_close(VLMComposerWindow& window) {
  if (!nova::is_main_thread()) {
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    // The window is looked up again on the main thread instead of capturing the reference, because
    // it may be gone by then.
    nova::DispatchQueue::main()->async([weak] {
      auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock());
      if (VLMComposerWindow* shown = self ? self->composer_window() : nullptr) self->window_should_close(*shown);
    });
    return;
  }
  if (force_closing_) {
    clean_composer();
    // The quit that forces the close hides the window at once and ends once no save is pending:
    // this save counts from now on, while the page is read, until it is queued itself.
    const std::shared_ptr<VLMComposerViewController> self = shared_composer();
    sync_then([self, promised = promise_save()] { self->save_and_close(); });
    return;
  }
  if (sending) {
    window.close_now(true);
    return;
  }
  // From here ticks skip, so nothing is written while the sheet waits for an answer. Cancel, a
  // missing window or a failed closing save lowers the flag again.
  dismissing = true;
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  sync_then([self] {
    const auto& message = self->composer_message();
    // Asks is_ever_modified because each auto-save clears is_modified: a message typed into and
    // then auto-saved would otherwise look untouched and lose its draft without a question.
    if (message && message->type() != composer_type::editor && !message->is_ever_modified()) {
      self->clean_composer();
      self->delete_draft();
      self->close_window_now();
      return;
    }
    self->ask_save_draft();
  });
}

void VLMComposerViewController::ask_save_draft() {
  Gtk::Window* shown = composer_window();
  if (!shown) {
    dismissing = false;
    return;
  }
  nova::ui::AlertContent content;
  content.message = "Do you want to save your draft?";
  content.detail = "Your draft will be discarded if you don't save it";
  content.buttons = {"Save", "Cancel", "Discard"};
  content.style = nova::ui::AlertStyle::info;
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::ui::show_alert(content, shown, [weak](int button) {
    if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock()))
      self->close_choice_made(choice_of_button(button));
  });
}

// Cancel leaves the timer running, so lowering `dismissing` is enough to resume auto-save. The
// other answers stop the timer first, so no tick can start a save beside the deletion or the last
// save.
void VLMComposerViewController::close_choice_made(close_choice choice) {
  switch (choice) {
    case close_choice::cancel: dismissing = false; return;
    case close_choice::discard:
      clean_composer();
      delete_draft();
      close_window_now();
      return;
    case close_choice::save:
      clean_composer();
      save_and_close();
      return;
  }
}

// The window is only hidden at first and closes once the local store has succeeded, so a failure
// can still bring it back with its text. The upload goes on after the close, its callbacks holding
// the composer.
void VLMComposerViewController::save_and_close() {
  if (Gtk::Window* shown = composer_window()) shown->set_visible(false);
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  save_draft(
      draft_save_flags::close(),
      [self](const DraftInfo& info, const std::optional<VLMError>& error) {
        // A failed local save is shown with the window it brings back; this is the upload's.
        if (info && error) VLMErrorUtility::present_error(*error, self);
      },
      [self](const std::optional<VLMError>& error) {
        if (error) {
          self->reopen_after_failed_close(*error);
        } else {
          self->close_window_now();
        }
      });
}

// Undoes what closing had set up: both flags, the hidden window, the reachability listener and the
// timer. With force_closing_ lowered, the next close asks the user again.
void VLMComposerViewController::reopen_after_failed_close(const VLMError& error) {
  dismissing = false;
  force_closing_ = false;
  if (Gtk::Window* shown = composer_window()) shown->present();
  if (composer_message()) {
    listen_to_reachability();
    set_auto_save(true);
  }
  VLMErrorUtility::present_error(error, shared_composer());
}

void VLMComposerViewController::close_window_now() {
  if (VLMComposerWindow* shown = composer_window()) shown->close_now(true);
}

void VLMComposerViewController::clean_composer() {
  if (!nova::is_main_thread()) {
    // Waits for the main thread, so the timer has stopped when this returns and the bare `this`
    // outlives the block. Do not call it from a thread the main thread is waiting for.
    nova::DispatchQueue::main()->sync([this] { clean_composer(); });
    return;
  }
  log_verbose("clean_composer");
  reachability_relay_.reset();
  set_auto_save(false);
}

void VLMComposerViewController::delete_draft() {
  if (!nova::is_main_thread()) {
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    nova::DispatchQueue::main()->async([weak] {
      if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock())) self->delete_draft();
    });
    return;
  }
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  // The info is read before this call returns, so callers may close the window straight after it.
  // If the draft cannot be read, no delete action is run.
  create_draft_info([self](DraftInfo info) {
    info->delete_local = 1;
    VLMActionCommand command;
    command.action_type = vlm_action_type::delete_draft;
    command.draft_info = info;
    // A second reference, since the captured `self` is const here and could not be moved out of
    // the action's block.
    std::shared_ptr<VLMComposerViewController> keeper = self;
    command.block = [keeper](const std::optional<VLMError>& error) mutable {
      std::shared_ptr<VLMComposerViewController> held = std::move(keeper);
      if (error) VLMErrorUtility::present_error(*error, held);
      // The empty block exists only to carry the reference to the main queue, so that if it is the
      // last one the composer is destroyed there and not on the action's thread.
      nova::DispatchQueue::main()->async([held = std::move(held)] {});
    };
    run_action(std::move(command));
  });
}

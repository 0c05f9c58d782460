// Saving a composer: the five-second tick, the save routine every caller shares (draft info,
// copy of the message, the store update on composer_queue, the flags, the upload) and how a
// failed save keeps the user's text.
#include "Composer/Controller/VLMComposerViewController.h"

#include "Drafts/Save/VLMComposerMessageDraftUpdateDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

#include <atomic>
#include <chrono>
#include <sstream>

namespace {

// Shared by every composer in the process. It is atomic because a promise lowers it wherever its
// last holder lets go, which need not be the main thread.
std::atomic<int> queued_saves{0};

// A sender without an account shadow gives an empty text, so two such senders compare as the same
// one in auto_save.
std::string sender_zguid(const VLMComposerMessageProtocol& message) {
  const auto& shadow = message.sender().account_shadow;
  return shadow ? shadow->zguid : std::string();
}

std::string seconds_text(nova::Duration elapsed) {
  std::ostringstream text;
  text << std::chrono::duration<double>(elapsed).count();
  return text.str();
}

}  // namespace

int VLMComposerViewController::pending_saves() { return queued_saves.load(); }

// Call this once the message carries the sender that owns the bound draft: auto_save compares
// against the value taken here and skips every tick while they differ. end_change_sender does so
// before it starts the timer again.
void VLMComposerViewController::bind_auto_save_sender() {
  const auto& message = composer_message();
  auto_save_sender_ = message ? sender_zguid(*message) : std::string();
}

// The pointer is null on purpose: what matters is the deleter, which a shared pointer runs even
// for null. The count therefore falls once, when the last copy of the promise goes.
VLMComposerViewController::SavePromise VLMComposerViewController::promise_save() {
  ++queued_saves;
  return SavePromise(nullptr, [](void*) { --queued_saves; });
}

// Stopping leaves auto_saving as it is; only starting clears it. The change of sender uses this:
// it raises the flag, stops the timer, and a tick already on its way still finds the flag up.
void VLMComposerViewController::set_auto_save(bool flag) {
  if (!flag) {
    if (auto_save_timer) auto_save_timer->pause();
    auto_save_timer.reset();
    return;
  }
  // The composer owns the timer and the timer owns this block; a strong reference here would keep
  // both alive for good.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  auto_save_timer = std::make_shared<VLMRepeater>(
      auto_save_interval, nova::RepeatMode::infinite, nova::Duration{0}, nova::DispatchQueue::main(),
      [weak](VLMRepeater&) {
        if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock())) self->auto_save();
      });
  auto_save_timer->start();
  auto_saving = false;
}

// A tick that skips leaves the modified flag standing, so the text is taken by the first later
// tick that finds nothing in its way.
void VLMComposerViewController::auto_save() {
  const auto& message = composer_message();
  if (message && !message->is_modified()) return;
  if (sending) {
    log_verbose("auto_save sending skip");
    return;
  }
  if (dismissing) {
    log_verbose("auto_save dismissing skip");
    return;
  }
  if (auto_saving) {
    log_verbose("auto_save auto_saving skip");
    return;
  }
  // The draft belongs to its sender: what is written for another one goes into that one's copy.
  if (message && sender_zguid(*message) != auto_save_sender_) {
    log_verbose("auto_save sender changed skip");
    return;
  }
  auto_saving = true;
  // Cleared before the save, not after it: an edit made while the save runs sets the flag again
  // and the next tick stores it. If the save fails, save_failed sets it back.
  if (message) message->set_modified(false);
  log_verbose("auto_save");
  const nova::TimePoint started = nova::Clock::current()->now();
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  save_draft(draft_save_flags::auto_save(),
             [self, started](const DraftInfo&, const std::optional<VLMError>& error) { self->auto_saved(started, error); });
}

// For a request that also uploads, this comes after the upload, or at once after the store step
// when offline. Until then auto_saving holds back further ticks, and the logged time includes the
// upload.
void VLMComposerViewController::auto_saved(nova::TimePoint started, const std::optional<VLMError>& error) {
  log_verbose("auto_saved " + seconds_text(nova::Clock::current()->now() - started) + " seconds elapsed");
  auto_saving = false;
  if (error) log_error("cannot save draft " + error->text());
}

// `committed` hears the result of the local store step, `completion` the end of the whole request.
// If the store works and the upload fails, committed gets no error and completion gets the info
// with the error. A local failure reaches both, and on the main thread that can happen before
// save_draft returns.
void VLMComposerViewController::save_draft(draft_save_flags request, SaveCompletion completion,
                                           CommitCompletion committed) {
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  if (!nova::is_main_thread()) {
    nova::DispatchQueue::main()->async([self, request, completion = std::move(completion),
                                        committed = std::move(committed)]() mutable {
      self->save_draft(request, std::move(completion), std::move(committed));
    });
    return;
  }
  // A tick's failure is logged by the tick and shown once; a caller that hears of the local save
  // shows its failure itself; other saves present it here.
  const bool quiet = request.include_attachments == 0 && request.end_editing == 0 && request.run_update_action;
  create_draft_info(
      [self, request, completion, committed](DraftInfo info) {
        self->queue_draft_update(info, request, completion, committed);
      },
      [self, completion, committed](const VLMError& error) { self->save_failed(error, completion, committed); },
      static_cast<bool>(committed) || (quiet && self->auto_save_error_shown_));
  // Set after each quiet request, whether it failed or not, and cleared by the next successful
  // store step. If three ticks in a row find no draft, the first presents the error and the other
  // two only log it.
  if (quiet) auto_save_error_shown_ = true;
}

// Runs to its end before returning and calls either `continuation` or `failure`, not both. `quiet`
// silences only the alert; the failure is still logged and handed on.
void VLMComposerViewController::create_draft_info(std::function<void(DraftInfo)> continuation,
                                                  std::function<void(const VLMError&)> failure, bool quiet) {
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  const auto fail = [&](const VLMError& error) {
    log_verbose("create_draft_info " + error.text());
    if (!quiet) VLMErrorUtility::present_error(error, self);
    if (failure) failure(error);
  };
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  // There is no monitor while a change of sender copies the draft, so a save asked for in that
  // time ends here as a missing draft.
  if (!draft_monitor || draft_monitor->is_deleted() || !stack) {
    fail(VLMError(draft_error::missing_draft));
    return;
  }
  const nova::data::ObjectId id = draft_monitor->object();
  DraftInfo info;
  try {
    info = stack->perform_read([&](nova::data::Transaction& t) {
      const VLMLocalMessage draft = VLMLocalMessage::cast(t.object(id));
      if (!draft) throw VLMError(draft_error::missing_draft);
      return VLMLocalMessageInfo::make(draft);
    });
  } catch (const VLMError& error) {
    fail(error);
    return;
  } catch (const std::exception& error) {
    fail(VLMError(draft_error::missing_draft));
    return;
  }
  // Called outside the try block, so an exception thrown by the continuation is not mistaken for a
  // draft that could not be read.
  continuation(std::move(info));
}

void VLMComposerViewController::queue_draft_update(const DraftInfo& info, draft_save_flags request,
                                                   SaveCompletion completion, CommitCompletion committed) {
  // The flags go into the info before the store step: it ends the editing the request asks to end.
  request.write_into(*info);
  auto operation = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
  operation->draft_info = info;
  // The copy is made here, on the main thread, and the operation works on it from composer_queue.
  // Typing after this point does not reach this save; it belongs to the next one.
  operation->composer_message = copy_composer_message();
  if (!operation->composer_message) {
    save_failed(VLMError(draft_error::missing_composer_message), completion, committed);
    return;
  }
  ++queued_saves;
  std::shared_ptr<VLMComposerViewController> self = shared_composer();
  // The block is mutable so that it can move `self` out. A copy left inside would be released
  // wherever the operation is destroyed.
  operation->set_complete_block([self, info, request, completion, committed](VLMBaseOperation& done) mutable {
    const std::optional<VLMError> error = done.error();
    // The composer is let go on the main thread only.
    nova::DispatchQueue::main()->async([self = std::move(self), info, error, request, completion, committed] {
      self->draft_update_finished(info, error, request, completion, committed);
      // Lowered after the callbacks, so pending_saves cannot reach zero before the result has been
      // dealt with. An upload still running by then is not counted.
      --queued_saves;
    });
  });
  composer_queue->add_operation(operation);
}

void VLMComposerViewController::draft_update_finished(const DraftInfo& info, const std::optional<VLMError>& error,
                                                      draft_save_flags request, const SaveCompletion& completion,
                                                      const CommitCompletion& committed) {
  if (error) {
    save_failed(*error, completion, committed);
    return;
  }
  auto_save_error_shown_ = false;
  // Told before any upload starts: a closing window waits for the local store only, not for the
  // network.
  if (committed) committed(std::nullopt);
  if (!request.run_update_action) {
    if (completion) completion(info, std::nullopt);
    return;
  }
  run_update_draft_action(info, completion);
}

void VLMComposerViewController::save_failed(const VLMError& error, const SaveCompletion& completion,
                                            const CommitCompletion& committed) {
  // What was not stored is still only in the window: the next save takes it again.
  if (const auto& message = composer_message()) message->mark_modified();
  if (committed) committed(error);
  // The null info marks a local failure; a failed upload passes the info along with its error.
  // save_and_close tells the two apart by this.
  if (completion) completion(nullptr, error);
}

// Being offline is no error to the caller, since the draft is already stored: upload_pending_
// records that the upload is still owed, and the completion reports success.
void VLMComposerViewController::run_update_draft_action(const DraftInfo& info, SaveCompletion completion) {
  if (!VLMReachability::shared().reachable()) {
    upload_pending_ = true;
    if (completion) completion(info, std::nullopt);
    return;
  }
  upload_pending_ = false;
  VLMActionCommand command;
  command.action_type = vlm_action_type::update_draft;
  command.draft_info = info;
  std::shared_ptr<VLMComposerViewController> self = shared_composer();
  command.block = [self, info, completion](const std::optional<VLMError>& error) mutable {
    nova::DispatchQueue::main()->async([self = std::move(self), info, completion, error] {
      if (completion) completion(info, error);
    });
  };
  run_action(std::move(command));
}

// The continuation runs on a later main turn even without an editor or a message, so callers can
// count on the same order in both cases: code after sync_then runs first.
void VLMComposerViewController::sync_then(std::function<void()> continuation) {
  const std::shared_ptr<VLMComposerEditorPane> editor = editor_view_controller();
  // The model applies a change on a later turn of the main queue: continue after it.
  auto after_model = [continuation = std::move(continuation)] { nova::DispatchQueue::main()->async(continuation); };
  if (!editor || !composer_message()) {
    after_model();
    return;
  }
  editor->sync_html(std::move(after_model));
}

// The content of a composer window: the message being written, made from the draft it edits
// (kept under an object monitor), the five panes laid out around the editor, and the state that
// saving, closing and sending share. Every five seconds a changed message is saved into its
// draft and, while the network is reachable, uploaded (update_draft); closing saves, discards or
// asks first. All state lives on the main thread; saves run one at a time on composer_queue, each
// on a copy of the message taken when it was asked for.
//
// Saving never loses the user's text: a save that fails marks the message changed again, so the
// next tick tries again; while the network is away saves stay local and the first reachable
// moment uploads the last one; close, forced close and Save Draft first read the editor's page.
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "Actions/Manager/VLMComposerContentController.h"
#include "Composer/Attachments/VLMComposerAttachmentViewControllerProtocol.h"
#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Base/VLMComposerEditorPane.h"
#include "Composer/Save/VLMDraftSaveFlags.h"
#include "Composer/Window/VLMComposerWindowProtocol.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Network/VLMReachability.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Platform/Data/ObjectMonitor.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMComposerAttachmentViewController;
class VLMComposerWindow;

// The answer of the save-draft sheet.
enum class close_choice { cancel = 0, discard = 1, save = 2 };

class VLMComposerViewController : public VLMComposerBaseViewController,
                                  public VLMComposerContentController,
                                  public VLMComposerWindowProtocol,
                                  public VLMReachabilityProtocol,
                                  public nova::data::ObjectMonitorObserver,
                                  public VLMComposerEditorViewControllerProtocol,
                                  public VLMComposerAttachmentViewControllerProtocol {
 public:
  using DraftInfo = std::shared_ptr<VLMLocalMessageInfo>;
  // The saved draft info, or the error that stopped the save (with the info when only the
  // upload failed).
  using SaveCompletion = std::function<void(const DraftInfo& info, const std::optional<VLMError>& error)>;
  // The local save's outcome, before any upload.
  using CommitCompletion = std::function<void(const std::optional<VLMError>& error)>;

  static constexpr nova::Duration auto_save_interval = std::chrono::seconds(5);

  VLMComposerViewController();
  ~VLMComposerViewController() override;

  bool sending = false;
  bool auto_saving = false;
  bool dismissing = false;
  std::shared_ptr<VLMRepeater> auto_save_timer;
  const std::shared_ptr<nova::OperationQueue> composer_queue;
  std::shared_ptr<nova::data::ObjectMonitor> draft_monitor;
  VLMConstraintRef recipients_h_constraint;
  VLMConstraintRef attachments_h_constraint;

  // Binds the composer to the stored draft: monitor, message, panes, timer.
  void create_composer_message(nova::data::ObjectId draft);
  // Names the attachments the draft came without (they could not be downloaded) in an alert
  // over the composer's window; nothing for none.
  void alert_missing_attachments(const std::vector<std::string>& names);
  void set_auto_save(bool flag);

  // The panes, made on first use. The editor comes from VLMComposerEditorPane::make() (none
  // without an installed factory); the others hold their places until their content exists.
  std::shared_ptr<VLMComposerBaseViewController> account_pop_up_controller();
  std::shared_ptr<VLMComposerBaseViewController> buttons_controller();
  std::shared_ptr<VLMComposerBaseViewController> recipient_view_controller();
  std::shared_ptr<VLMComposerEditorPane> editor_view_controller();
  std::shared_ptr<VLMComposerBaseViewController> attachment_view_controller();

  void setup_view() override;
  void start() override;
  void apply_appearance() override;
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;

  void reachability_changed(bool reachable) override;
  void remove_draft_monitor();
  // A snapshot of the message for a save; none when the message is not a draft's.
  std::shared_ptr<VLMComposerProxyMessage> copy_composer_message() const;
  void find_gmail_draft();
  // The zguid of the draft being edited ("" before binding).
  const std::string& draft_zguid() const { return draft_zguid_; }

  // --- Saving ---
  // A tick saves only while the message's sender is the one of the draft it writes into (the
  // sender the composer was bound to with that draft); one that finds another sender, a change
  // of sender under way, leaves the draft alone.
  void auto_save();
  void auto_saved(nova::TimePoint started, const std::optional<VLMError>& error);
  // From any thread; the work runs on the main thread. `committed` hears of the local save
  // (also of its failure) before the upload is asked for.
  void save_draft(draft_save_flags request, SaveCompletion completion, CommitCompletion committed = {});
  // The draft info of the monitored draft; a failure is logged, presented unless `quiet`, and
  // handed to `failure` when given.
  void create_draft_info(std::function<void(DraftInfo)> continuation,
                         std::function<void(const VLMError&)> failure = {}, bool quiet = false);
  void run_update_draft_action(const DraftInfo& info, SaveCompletion completion);
  // True while a save of this composer is queued and not yet through its upload request.
  bool upload_pending() const { return upload_pending_; }

  // --- Change of sender (the sender row chose another account or alias) ---
  // The page has the new account's signature (or its change failed: logged, nothing more): the
  // page is read, the draft saved, then start_change_sender. `previous` is the sender before.
  void editor_did_change_sender(const std::optional<VLMError>& error, const VLMShadowRef<VLMAccount>& account,
                                const VLMShadowRef<VLMAccount>& previous = {});
  // Auto-save off and the draft unobserved while the message is copied into a new draft of the
  // account on composer_queue; a failed copy is shown and the previous sender put back.
  void start_change_sender(const VLMShadowRef<VLMAccount>& account, const VLMShadowRef<VLMAccount>& previous = {});
  // The new draft observed, auto-save on, the old draft deleted (locally too) as an action.
  void end_change_sender(const VLMShadowRef<VLMLocalMessage>& new_draft, const VLMShadowRef<VLMLocalMessage>& old_draft,
                         const std::shared_ptr<VLMComposerProxyMessage>& saved_copy);
  // After a failed copy: the previous sender back in the message, the sender row and the page,
  // the old draft observed again and auto-save on, the message marked changed.
  void restore_sender(const VLMShadowRef<VLMAccount>& previous, const VLMShadowRef<VLMLocalMessage>& old_draft);

  // --- Closing ---
  void window_should_close(VLMComposerWindow& window) override;
  void ask_save_draft();
  void close_choice_made(close_choice choice);
  void clean_composer();
  void delete_draft();

  // --- Sending (VLMComposerSending.cpp) ---
  // The checks, then the send; a second request while one runs logs "already sending".
  void start_send(std::int16_t send_archive);
  void checks_done(bool ok, std::int16_t send_archive);
  // Hides the window, saves the message for sending and, once it is stored, lets the window go
  // and queues the send; a failed save brings the window back with its text.
  void send_message(std::int16_t send_archive);
  void send_draft_action(const DraftInfo& info);

  // --- Keyboard (VLMComposerKeyboard.cpp) ---
  // Tab and Shift+Tab go From, To, Cc, Bcc, Reply To (the rows shown), Subject, body and back
  // (the window offers each move to move_focus); Ctrl+Return sends as the Send button does (its
  // checks first), from every field and the body.
  void install_keyboard();
  // The caret to the next (or previous) stop of that order; false when the focus is in none of
  // them or there is no stop that way (the key then does what it does by default).
  bool move_focus(bool forward) override;

  // --- VLMComposerContentController ---
  bool has_composer_message() const override { return composer_message() != nullptr; }
  bool can_send() const override;
  bool can_send_and_archive() const override;
  void set_modified(bool flag) override;
  void composer_send(std::int16_t send_archive) override;
  void save_draft(std::function<void(VLMLocalMessageInfo&)> prepare) override;
  void attach_file() override;
  bool force_closing() const override { return force_closing_; }
  void set_force_closing(bool flag) override { force_closing_ = flag; }
  Gtk::Widget* editor_widget() override;

  // --- VLMComposerEditorViewControllerProtocol ---
  std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file) override;
  void add_external_attachment(const std::filesystem::path& file) override;

  // --- Attachments (the strip at the foot of the window takes every attachment) ---
  std::shared_ptr<VLMComposerAttachmentViewController> attachment_strip();
  void set_attachments_height(double height) override;

  // Composer saves of the whole process queued and not yet committed, and those promised.
  static int pending_saves();
  // A save about to be asked for (a forced close reads the page first) counts as pending from
  // now until the promise is let go, by when the save itself is queued.
  using SavePromise = std::shared_ptr<void>;
  static SavePromise promise_save();
  // Where the composer's draft actions go: the shared action manager unless replaced (tests).
  using ActionRunner = std::function<void(VLMActionCommand command)>;
  static void set_action_runner(ActionRunner runner);
  static void run_action(VLMActionCommand command);

 private:
  class ReachabilityRelay;
  std::shared_ptr<VLMComposerViewController> shared_composer();
  VLMComposerWindow* composer_window() const;
  // Has the editor read its page into the message, then continues once the model applied it.
  void sync_then(std::function<void()> continuation);
  void queue_draft_update(const DraftInfo& info, draft_save_flags request, SaveCompletion completion,
                          CommitCompletion committed);
  void draft_update_finished(const DraftInfo& info, const std::optional<VLMError>& error, draft_save_flags request,
                             const SaveCompletion& completion, const CommitCompletion& committed);
  void save_failed(const VLMError& error, const SaveCompletion& completion, const CommitCompletion& committed);
  void listen_to_reachability();
  // The ticks from now on save for the message's present sender (that of the draft just bound).
  void bind_auto_save_sender();
  // Hides the window, saves with the close request and lets the window go once the save is
  // stored; a failed save brings the window back with its text.
  void save_and_close();
  void close_window_now();
  void reopen_after_failed_close(const VLMError& error);

  struct FocusStop {
    Gtk::Widget* area = nullptr;   // the focus is at this stop while it is inside this widget
    std::function<void()> enter;   // puts the caret there
  };
  std::vector<FocusStop> focus_stops();
  // The stop holding the window's focus; -1 for none.
  int focused_stop(const std::vector<FocusStop>& stops) const;

  bool force_closing_ = false;
  bool upload_pending_ = false;
  bool auto_save_error_shown_ = false;
  std::string draft_zguid_;
  std::string auto_save_sender_;  // zguid of the bound draft's sender
  std::shared_ptr<ReachabilityRelay> reachability_relay_;
  std::shared_ptr<VLMComposerBaseViewController> account_pop_up_controller_;
  std::shared_ptr<VLMComposerBaseViewController> buttons_controller_;
  std::shared_ptr<VLMComposerBaseViewController> recipient_view_controller_;
  std::shared_ptr<VLMComposerEditorPane> editor_view_controller_;
  bool editor_made_ = false;
  bool appearance_styled_ = false;
  std::shared_ptr<VLMComposerBaseViewController> attachment_view_controller_;
};

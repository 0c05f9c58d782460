/*
 * Binds a composer to one stored draft and connects its panes, timer, network notices and menu
 * commands to a single message object. Binding reads the draft into a proxy message, hands that to
 * the panes and only then starts listening and auto-saving. Panes are made on first use, so layout
 * and binding reach the same instances whichever asks first. Draft work leaves as action commands
 * through one process-wide runner, while callbacks that may outlive a window hold the composer
 * either weakly, to be dropped, or strongly, to finish a save.
 */
#include "Composer/Controller/VLMComposerViewController.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Buttons/VLMComposerButtonsViewController.h"
#include "Composer/Sender/VLMComposerSenderPopUpBtnViewController.h"
#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <atomic>
#include <mutex>

namespace {

// Held around each access to the installed runner, because a std::function must not be assigned on
// one thread while another copies it.
std::mutex runner_mutex;
// The static starts out empty, and run_action takes an empty runner to mean the shared action
// manager.
VLMComposerViewController::ActionRunner& installed_runner() {
  static VLMComposerViewController::ActionRunner runner;
  return runner;
}

}  // namespace

// Hears the network for the composer while the composer wants it; dropped to stop listening.
class VLMComposerViewController::ReachabilityRelay : public VLMReachabilityProtocol {
 public:
  explicit ReachabilityRelay(std::weak_ptr<VLMComposerViewController> composer) : composer_(std::move(composer)) {}
  // The block captures a copy of the weak pointer, not the relay, which may be gone when the main
  // queue gets to it. A composer that died meanwhile is skipped.
  void reachability_changed(bool reachable) override {
    std::weak_ptr<VLMComposerViewController> composer = composer_;
    nova::DispatchQueue::main()->async([composer, reachable] {
      if (auto alive = composer.lock()) alive->reachability_changed(reachable);
    });
  }

 private:
  // Weak because the composer owns this relay; a strong pointer would make a cycle and keep both
  // alive.
  std::weak_ptr<VLMComposerViewController> composer_;
};

VLMComposerViewController::VLMComposerViewController()
    : composer_queue(std::make_shared<nova::OperationQueue>("composer_queue", 1)) {}

// The monitor was given a plain `this`, so the composer must be taken off it before the object
// goes.
VLMComposerViewController::~VLMComposerViewController() {
  log_verbose("VLMComposerController deinit");
  clean_composer();
  remove_draft_monitor();
}

// Needs a live shared owner, so it cannot be used from the constructor or the destructor.
std::shared_ptr<VLMComposerViewController> VLMComposerViewController::shared_composer() {
  return std::static_pointer_cast<VLMComposerViewController>(shared_from_this());
}

// Null when there is no window and also when the window is of another class, so test it before
// dereferencing.
VLMComposerWindow* VLMComposerViewController::composer_window() const {
  return dynamic_cast<VLMComposerWindow*>(window());
}

// --- Panes -----------------------------------------------------------------------------------

std::shared_ptr<VLMComposerBaseViewController> VLMComposerViewController::account_pop_up_controller() {
  if (!account_pop_up_controller_) account_pop_up_controller_ = VLMComposerSenderPopUpBtnViewController::make(weak_from_this());
  return account_pop_up_controller_;
}
std::shared_ptr<VLMComposerBaseViewController> VLMComposerViewController::buttons_controller() {
  if (!buttons_controller_) {
    auto buttons = std::make_shared<VLMComposerButtonsViewController>();
    // A cross cast to a sibling base: the buttons reach the composer only through its
    // VLMComposerContentController side.
    buttons->composer_buttons_delegatex = std::dynamic_pointer_cast<VLMComposerContentController>(shared_from_this());
    buttons_controller_ = buttons;
  }
  return buttons_controller_;
}
std::shared_ptr<VLMComposerBaseViewController> VLMComposerViewController::recipient_view_controller() {
  if (!recipient_view_controller_) recipient_view_controller_ = std::make_shared<VLMComposerRecipientsViewController>(shared_composer());
  return recipient_view_controller_;
}
std::shared_ptr<VLMComposerEditorPane> VLMComposerViewController::editor_view_controller() {
  // The flag records the attempt, not the result. make() may give nothing, and testing the pointer
  // alone would ask for a pane and log the warning again on each call.
  if (!editor_made_) {
    editor_made_ = true;
    editor_view_controller_ = VLMComposerEditorPane::make();
    if (!editor_view_controller_) log_warn("no editor pane for the composer");
  }
  return editor_view_controller_;
}
std::shared_ptr<VLMComposerBaseViewController> VLMComposerViewController::attachment_view_controller() {
  return attachment_strip();
}

void VLMComposerViewController::setup_view() {
  // A reference cast, so a root of any other class throws std::bad_cast here instead of failing
  // later.
  auto& root = dynamic_cast<VLMControllerView&>(view());
  const auto add = [&](const std::shared_ptr<VLMViewController>& pane) -> Gtk::Widget& {
    add_child(pane);
    root.add_subview(pane->view());
    return pane->view();
  };
  Gtk::Widget& buttons = add(buttons_controller());
  pin_right(buttons, 20);
  pin_top(buttons, 25);
  pin_height(buttons, 24);
  pin_width(buttons, 300);

  Gtk::Widget& sender = add(account_pop_up_controller());
  pin_left(sender, 10);
  // The sender takes the width the buttons leave. In a root 800 wide the buttons start at 800 - 20
  // - 300 = 480, so the sender runs from 10 to 480.
  place_left_of(sender, buttons, 0);
  pin_top(sender, 25);
  pin_height(sender, 30);

  Gtk::Widget& recipients = add(recipient_view_controller());
  pin_left(recipients, 30);
  pin_right(recipients, 30);
  place_below(recipients, sender, 5);
  // Kept in a field, as is the attachments height below, so that the height can still be changed
  // after layout.
  recipients_h_constraint = pin_height(recipients, 200);

  Gtk::Widget& attachments = add(attachment_view_controller());
  pin_left(attachments, 20);
  pin_right(attachments, 20);
  attachments_h_constraint = pin_height(attachments, 30);
  pin_bottom(attachments, 10);

  // The editor has no height of its own and fills the gap between its neighbours. With the
  // starting heights its top is at 25 + 30 + 5 + 200 + 10 = 270, and its bottom is 30 + 10 = 40
  // above the root's. Without an editor the other panes keep their places.
  if (const auto editor = editor_view_controller()) {
    Gtk::Widget& editor_view = add(editor);
    pin_left(editor_view, 0);
    pin_right(editor_view, 0);
    place_below(editor_view, recipients, 10);
    place_above(editor_view, attachments, 0);
  }
  install_keyboard();
  start();
}

void VLMComposerViewController::start() { VLMComposerBaseViewController::start(); }

void VLMComposerViewController::apply_appearance() {
  Gtk::Widget& root = view();
  // The provider is shared by all composers but acts only on the widget it is added to, so each
  // root adds it once. Later calls just switch the class, and dark mode leaves the background to
  // the theme.
  if (!appearance_styled_) {
    appearance_styled_ = true;
    static const Glib::RefPtr<Gtk::CssProvider> light = [] {
      auto provider = Gtk::CssProvider::create();
      provider->load_from_data(".composer-light { background-color: white; }");
      return provider;
    }();
    root.get_style_context()->add_provider(light, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  if (dark_mode) {
    root.remove_css_class("composer-light");
  } else {
    root.add_css_class("composer-light");
  }
}

// --- Binding to a draft ----------------------------------------------------------------------

void VLMComposerViewController::create_composer_message(nova::data::ObjectId draft) {
  // A missing stack is not reported here: the monitor is skipped and the read below throws
  // missing_transaction, which takes the same error path as a missing draft.
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  // The old monitor goes first, or a rebound composer would still be registered with the one for
  // its previous draft.
  remove_draft_monitor();
  if (stack) {
    draft_monitor = nova::data::ObjectMonitor::make(stack, draft);
    draft_monitor->add_observer(this);
  }
  std::shared_ptr<VLMComposerProxyMessage> message;
  try {
    if (!stack) throw VLMError(data_error::missing_transaction);
    // The proxy is built while the read transaction is open, and only the proxy leaves it, not the
    // stored entity.
    message = stack->perform_read([&](nova::data::Transaction& t) {
      const VLMLocalMessage entity = VLMLocalMessage::cast(t.object(draft));
      if (!entity) throw VLMError(draft_error::missing_draft);
      return VLMComposerProxyMessageUtility::create_composer_message(entity);
    });
  } catch (const VLMError& error) {
    log_error("create_composer_message " + error.text());
    VLMErrorUtility::present_error(error, shared_from_this());
    return;
  } catch (const std::exception& error) {
    log_error(std::string("create_composer_message ") + error.what());
    // The exception's own words go to the log only; the user is shown missing_composer_message.
    VLMErrorUtility::present_error(VLMError(draft_error::missing_composer_message), shared_from_this());
    return;
  }
  // Both failures have returned by now, so a failed read leaves the zguid, the message and the
  // panes as they were.
  draft_zguid_ = message->zguid;
  set_composer_message(message);
  // Depends on the monitor set above, since create_draft_info works from the monitored draft.
  if (message->type() == composer_type::editor) find_gmail_draft();
}

void VLMComposerViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  VLMComposerBaseViewController::set_composer_message(message);
  // Bound before the sender row sees the message: the row may choose another sender at once.
  bind_auto_save_sender();
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  // Set before the editor gets its message below, so a callback made while it takes the message
  // already finds the composer.
  if (const auto editor = editor_view_controller()) editor->composer_editor_delegatex = self;
  buttons_controller()->set_composer_message(message);
  account_pop_up_controller()->set_composer_message(message);
  recipient_view_controller()->set_composer_message(message);
  if (const auto editor = editor_view_controller()) editor->set_composer_message(message);
  attachment_view_controller()->set_composer_message(message);
  // These two come last because either can lead to a save, which should not start while some panes
  // still show the previous message.
  listen_to_reachability();
  set_auto_save(true);
}

void VLMComposerViewController::listen_to_reachability() {
  reachability_relay_ = std::make_shared<ReachabilityRelay>(shared_composer());
  VLMReachability::shared().multi_delegate.add(reachability_relay_);
}

void VLMComposerViewController::reachability_changed(bool reachable) {
  // Offline the timer keeps saving locally; only the upload waits for the network.
  if (!reachable || !reachability_relay_) return;
  set_auto_save(true);
  // A send saves the draft itself, with flags that end the editing, so no auto-save upload is put
  // beside it.
  if (!upload_pending_ || sending) return;
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  // This upload starts by itself, not on a user's command, so its failures stay in the log:
  // `quiet` covers reading the info, the completion covers the update. The flags go into the info
  // first because the info is all the update action is given.
  create_draft_info(
      [self](DraftInfo info) {
        draft_save_flags::auto_save().write_into(*info);
        self->run_update_draft_action(info, [](const DraftInfo&, const std::optional<VLMError>& error) {
          if (error) log_error("cannot save draft " + error->text());
        });
      },
      {}, true);
}

void VLMComposerViewController::remove_draft_monitor() {
  // Waits with sync because the destructor calls this: a block queued with async could run after
  // `this` is gone. A caller on another thread must therefore not be one the main thread is
  // waiting for. With no monitor left the call does nothing, so repeating it is harmless.
  if (!nova::is_main_thread()) {
    nova::DispatchQueue::main()->sync([this] { remove_draft_monitor(); });
    return;
  }
  if (!draft_monitor) return;
  draft_monitor->remove_observer(this);
  draft_monitor.reset();
}

std::shared_ptr<VLMComposerProxyMessage> VLMComposerViewController::copy_composer_message() const {
  const auto proxy = std::dynamic_pointer_cast<VLMComposerProxyMessage>(composer_message());
  return proxy ? proxy->mutable_copy() : nullptr;
}

void VLMComposerViewController::find_gmail_draft() {
  // Nobody waits for the lookup, so async is enough here, and the weak pointer drops it if the
  // composer has gone.
  if (!nova::is_main_thread()) {
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    nova::DispatchQueue::main()->async([weak] {
      if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock())) self->find_gmail_draft();
    });
    return;
  }
  // Captures nothing, as run_action is static, so the lookup does not keep the composer alive. A
  // draft that already has a Gmail id is left alone.
  create_draft_info([](DraftInfo info) {
    if (!info->gmail_draft_id.empty()) return;
    VLMActionCommand command;
    command.action_type = vlm_action_type::find_draft;
    command.draft_info = info;
    run_action(std::move(command));
  });
}

// --- The application menu's view of the composer -------------------------------------------

bool VLMComposerViewController::can_send() const {
  const auto& message = composer_message();
  // Only the presence of recipients counts here; check_recipients runs later, in start_send.
  return message && message->has_recipients();
}

bool VLMComposerViewController::can_send_and_archive() const {
  const auto& message = composer_message();
  return message && message->can_send_and_archive();
}

void VLMComposerViewController::set_modified(bool flag) {
  if (const auto& message = composer_message()) message->set_modified(flag);
}

void VLMComposerViewController::save_draft(std::function<void(VLMLocalMessageInfo&)> prepare) {
  if (!composer_message()) return;
  // The strong pointer keeps the composer alive until the save has answered, even if its window
  // goes first.
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  sync_then([self, prepare = std::move(prepare)] {
    self->composer_message()->mark_modified();
    draft_save_flags request = draft_save_flags::save_command();
    if (prepare) {
      // `prepare` edits a scratch info filled from the request, and just the four flags below are
      // read back; anything else it changes is dropped. If it sets only send_archive to 1, the
      // other three return with their save_command values.
      VLMLocalMessageInfo flags;
      request.write_into(flags);
      prepare(flags);
      request.delete_local = flags.delete_local;
      request.send_archive = flags.send_archive;
      request.include_attachments = flags.include_attachments;
      request.end_editing = flags.end_editing;
    }
    // The menu's save is the user's own: auto-save ticks skip while it runs.
    self->auto_saving = true;
    // Cleared before the save is asked for, not in its completion: an edit made while the save
    // runs then sets the flag again and a later tick picks it up.
    self->composer_message()->set_modified(false);
    self->save_draft(request, [self](const DraftInfo&, const std::optional<VLMError>& error) {
      // Cleared on failure too, or the auto-save ticks would go on skipping.
      self->auto_saving = false;
      if (error) VLMErrorUtility::present_error(*error, self);
    });
  });
}

Gtk::Widget* VLMComposerViewController::editor_widget() {
  // Reads the fields directly, because editor_view_controller() would create the pane and view()
  // would load it; a key press asking where the focus is should do neither.
  const auto editor = editor_made_ ? editor_view_controller_ : nullptr;
  return editor && editor->is_view_loaded() ? &editor->view() : nullptr;
}

// --- Process-wide ----------------------------------------------------------------------------

void VLMComposerViewController::set_action_runner(ActionRunner runner) {
  std::lock_guard lock(runner_mutex);
  // Installing an empty function brings back the shared action manager.
  installed_runner() = std::move(runner);
}

void VLMComposerViewController::run_action(VLMActionCommand command) {
  // The runner is copied under the lock and called outside it. A runner that runs another action
  // or installs a new runner would otherwise lock the same non-recursive mutex twice.
  ActionRunner runner;
  {
    std::lock_guard lock(runner_mutex);
    runner = installed_runner();
  }
  if (runner) {
    runner(std::move(command));
  } else {
    VLMActionManager::shared().run_action(std::move(command));
  }
}

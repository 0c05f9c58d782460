/*
 * Connects the account chooser, the editor pane and the save queue around one editing model, held
 * as the composer message. Rendering builds that model in a read transaction and hands it to the
 * editor; the model's change notices come back here and enable Save. A press syncs the page into
 * the model, copies the model and queues the copy, and the result returns through the main queue.
 * Callbacks hold the pane weakly and compare or lock the model they began with, since the pane may
 * close or switch accounts in between.
 */
#include "Preferences/Signature/VLMPrefSignatureViewController.h"

#include "Composer/Base/VLMComposerEditorPane.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Drafts/Save/VLMSaveSignatureDataOperation.h"
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Preferences/Signature/VLMPrefSignatureChooseAccountViewController.h"
#include "Store/Signatures/VLMSignatureUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Helpers/VLMSpinner.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include <exception>

namespace {

// The chosen account's signature as an editing model; throws what stands in the way.
std::shared_ptr<VLMSignatureProxySender> build_signature_model(const std::optional<VLMPrefAccount>& chosen) {
  if (!chosen) throw VLMError(data_error::missing_account);
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) throw VLMError(data_error::missing_transaction);
  return stack->perform_read([&](nova::data::Transaction& t) {
    // The chosen entry supplies just an id, so the account is looked up afresh; one that is no
    // longer found is reported as missing.
    const VLMAccount account = VLMAccount::cast(t.object(chosen->object_id));
    if (!account) throw VLMError(data_error::missing_account);
    const VLMSignature signature = VLMSignatureUtility::account_signature(account);
    if (!signature) throw VLMError(data_error::missing_signature);
    return VLMSignatureProxySenderUtility::create_signature_sender(signature);
  });
}

}  // namespace

VLMPrefSignatureViewController::VLMPrefSignatureViewController() { set_preferred_content_size(VLMSize{500, 400}); }

VLMPrefSignatureViewController::~VLMPrefSignatureViewController() = default;

VLMPrefSignatureChooseAccountViewController& VLMPrefSignatureViewController::choose_account_controller() {
  // Made on first use and not in the constructor, because shared_from_this() needs a shared
  // pointer that already owns the pane.
  if (!choose_account_controller_) {
    choose_account_controller_ = std::make_shared<VLMPrefSignatureChooseAccountViewController>();
    choose_account_controller_->pref_choose_account_delegatex =
        std::static_pointer_cast<VLMPrefSignatureViewController>(shared_from_this());
  }
  return *choose_account_controller_;
}

const std::shared_ptr<VLMComposerEditorPane>& VLMPrefSignatureViewController::signature_editor_controller() {
  // A separate flag, since a null pointer can't tell "not tried yet" from "no editor available".
  // The attempt and its log line thus happen once.
  if (!editor_made_) {
    editor_made_ = true;
    signature_editor_controller_ = VLMComposerEditorPane::make();
    if (signature_editor_controller_) {
      signature_editor_controller_->composer_editor_delegatex =
          std::static_pointer_cast<VLMPrefSignatureViewController>(shared_from_this());
    } else {
      log_error("signature editor: no editor pane installed");
    }
  }
  return signature_editor_controller_;
}

std::shared_ptr<VLMSignatureProxySender> VLMPrefSignatureViewController::signature_sender() const {
  // Null when there is no composer message or it is of another kind, so callers check the result.
  return std::dynamic_pointer_cast<VLMSignatureProxySender>(composer_message());
}

void VLMPrefSignatureViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  // Called for its side effect: the member passed on the next line is null until this has run.
  choose_account_controller();
  add_child(choose_account_controller_);
  Gtk::Widget& chooser = choose_account_controller_->view();
  root.add_subview(chooser);
  pin_left(chooser, 20);
  pin_top(chooser, 20);
  pin_right(chooser, 20);
  pin_height(chooser, 30);

  if (const auto& editor = signature_editor_controller()) {
    add_child(editor);
    Gtk::Widget& editing = editor->view();
    root.add_subview(editing);
    pin_left(editing, 20);
    pin_right(editing, 20);
    // The chooser spans 20 to 50 from the top, so the editor begins right below it. At the bottom,
    // Save reaches up to 20 + 24 = 44, which leaves a gap of 6 under the editor.
    pin_top(editing, 50);
    pin_bottom(editing, 50);
  }

  btn_org_update = Gtk::make_managed<Gtk::Button>(vlm_localized("Save"));
  btn_org_update->signal_clicked().connect([this] { act_update_signature(); });
  root.add_subview(*btn_org_update);
  pin_right(*btn_org_update, 20);
  pin_bottom(*btn_org_update, 20);
  pin_width(*btn_org_update, 60);
  pin_height(*btn_org_update, 24);
  btn_org_update->set_sensitive(false);

  btn_org_progress = Gtk::make_managed<Gtk::Spinner>();
  root.add_subview(*btn_org_progress);
  // Save's right margin of 20 plus its width of 60 puts its left edge at 80, so 90 leaves a gap of
  // 10 before the spinner.
  pin_right(*btn_org_progress, 90);
  align_center_y(*btn_org_progress, *btn_org_update, 0);
  pin_width(*btn_org_progress, 16);
  pin_height(*btn_org_progress, 16);
  btn_org_progress->set_visible(false);

  // Comes last because it renders at once, using the chooser and editor set up above.
  start();
}

void VLMPrefSignatureViewController::start() {
  VLMComposerBaseViewController::start();
  render_account_signature();
}

void VLMPrefSignatureViewController::pref_choose_account_changed(const VLMPrefAccount&) { render_account_signature(); }

void VLMPrefSignatureViewController::render_account_signature() {
  // A save still waiting for the page gives up when it finds another model, without clearing the
  // flag. Clearing it here keeps Save from being blocked for the newly rendered signature.
  saving = false;
  std::shared_ptr<VLMSignatureProxySender> model;
  try {
    model = build_signature_model(choose_account_controller().selected_account());
  } catch (...) {
    const VLMError error = vlm_transaction_error(std::current_exception());
    log_error("render_account_signature " + error.text());
    VLMErrorUtility::present_error(error, shared_from_this());
    // Leaving before the model is replaced keeps the previous one in both the pane and the editor.
    return;
  }
  set_signature_sender(std::move(model));
}

void VLMPrefSignatureViewController::set_signature_sender(std::shared_ptr<VLMSignatureProxySender> model) {
  // The model must not be null. It becomes the composer message first, as signature_sender() reads
  // it from there, and the pane listens to it before the editor can change it.
  set_composer_message(model);
  model->compose_proxy_message_multi_delegatex.add(
      std::static_pointer_cast<VLMPrefSignatureViewController>(shared_from_this()));
  if (const auto& editor = signature_editor_controller()) editor->set_composer_message(model);
}

void VLMPrefSignatureViewController::composer_proxy_changed() { enable_save(); }

void VLMPrefSignatureViewController::enable_save() {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // The block may run after the pane is gone, so it holds a weak pointer and does nothing if the
  // lock fails.
  nova::DispatchQueue::main()->async([weak] {
    auto pane = std::static_pointer_cast<VLMPrefSignatureViewController>(weak.lock());
    if (pane && pane->btn_org_update) pane->btn_org_update->set_sensitive(true);
  });
}

std::optional<std::filesystem::path> VLMPrefSignatureViewController::add_internal_attachment(
    const std::filesystem::path& file) {
  return add_signature_image(file);
}

void VLMPrefSignatureViewController::add_external_attachment(const std::filesystem::path&) {}

std::optional<std::filesystem::path> VLMPrefSignatureViewController::add_signature_image(
    const std::filesystem::path& file) {
  const std::shared_ptr<VLMSignatureProxySender> model = signature_sender();
  const std::optional<std::filesystem::path> folder = model ? model->composer_folder() : std::nullopt;
  std::optional<VLMComposerAttachment> attachment = VLMComposerProxyMessageUtility::prepare_attach(file, true, folder);
  if (!attachment) {
    log_warn("prepare_attach signature");
    return std::nullopt;
  }
  // The attachment must be listed in the model, not just shown in the page, because a save works
  // from a copy of the model. The path returned is the attachment's own, not the `file` passed in.
  model->attachments().push_back(*attachment);
  return attachment->local_url;
}

void VLMPrefSignatureViewController::act_update_signature() {
  const std::shared_ptr<VLMSignatureProxySender> model = signature_sender();
  // Tested before `saving` is set, so a press with nothing to store leaves no flag behind.
  if (!model || !model->is_modified()) return;
  if (saving) {
    log_verbose("save_signature saving skip");
    return;
  }
  // Set before the page is read, as the callback may come later; a second press in that time is
  // skipped.
  saving = true;
  // The last keystrokes are read from the page before the model is copied.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // Held weakly so that a pending read doesn't keep a replaced model alive.
  std::weak_ptr<VLMSignatureProxySender> pressed = model;
  auto then_save = [weak, pressed] {
    auto pane = std::static_pointer_cast<VLMPrefSignatureViewController>(weak.lock());
    if (!pane) return;
    const auto still = pressed.lock();
    // Another account was rendered meanwhile: its model was never pressed for.
    if (!still || still != pane->signature_sender()) return;
    pane->save_signature();
  };
  if (const auto& editor = signature_editor_controller()) {
    editor->sync_html(std::move(then_save));
  } else {
    then_save();
  }
}

void VLMPrefSignatureViewController::save_signature() {
  const std::shared_ptr<VLMSignatureProxySender> model = signature_sender();
  if (!model) {
    saving = false;
    return;
  }
  // Cleared before the copy is made and queued, so an edit during the save marks the model again
  // and save_ended() can see it.
  model->set_modified(false);
  log_verbose("save_signature");
  if (btn_org_progress) spin(*btn_org_progress, true);

  // The save reads a copy: the editor goes on changing the model on this thread meanwhile.
  std::shared_ptr<VLMSignatureProxySender> copy = model->mutable_copy();
  if (!copy) {
    VLMErrorUtility::present_error(VLMError(data_error::missing_signature), shared_from_this());
    // Undoes the steps above: the edit is marked again, the spinner stops, and Save is left
    // enabled for another try.
    model->set_modified(true);
    if (btn_org_progress) spin(*btn_org_progress, false);
    save_ended(true);
    return;
  }
  auto operation = std::make_shared<VLMSaveSignatureDataOperation>();
  operation->signature_sender = copy;
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  std::weak_ptr<VLMSignatureProxySender> saved_model = model;
  operation->set_complete_block([weak, saved_model, copy](VLMBaseOperation& done) {
    // The block outlives this call, so it takes shared ownership of the operation instead of
    // keeping the reference; the error is read from it later.
    auto finished = std::static_pointer_cast<VLMBaseOperation>(done.shared_from_this());
    nova::DispatchQueue::main()->async([weak, saved_model, copy, finished] {
      auto pane = std::static_pointer_cast<VLMPrefSignatureViewController>(weak.lock());
      if (!pane) return;
      const auto model = saved_model.lock();
      // Only a successful save carries the copy's attachments back to the model. The model may be
      // gone if another account was rendered; save_done() still runs then, to stop the spinner.
      if (model && !finished->error()) model->bind_saved_attachments(*copy);
      pane->save_done(model, *finished);
    });
  });
  op_queue.add_operation(operation);
}

void VLMPrefSignatureViewController::save_done(const std::shared_ptr<VLMSignatureProxySender>& saved,
                                               const VLMBaseOperation& operation) {
  const std::optional<VLMError> error = operation.error();
  if (error) {
    log_error("save_signature " + error->text());
    VLMErrorUtility::present_error(*error, shared_from_this());
    // The edit is not stored: it stays marked, so that Save can try it again.
    if (saved) saved->set_modified(true);
  }
  if (btn_org_progress) spin(*btn_org_progress, false);
  save_ended(error.has_value());
}

void VLMPrefSignatureViewController::save_ended(bool enable) {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, enable] {
    auto pane = std::static_pointer_cast<VLMPrefSignatureViewController>(weak.lock());
    if (!pane) return;
    pane->saving = false;
    // The model is the one shown now, not necessarily the one saved. A failed save enables Save
    // whatever its state; after a success it is enabled only if this model has unsaved edits.
    const auto model = pane->signature_sender();
    // An edit made while the save ran keeps Save enabled.
    const bool modified = model && model->is_modified();
    if (pane->btn_org_update) pane->btn_org_update->set_sensitive(enable || modified);
  });
}

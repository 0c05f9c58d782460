// The Signature pane of the preferences window: the signature that messages of one account or
// send-as alias get (chosen in the "Account:" pop-up), edited in the composer's own editor pane
// with its inline images, and stored into its row with Save. Nothing goes to the server.
//
// Each render (the pane opening, another account chosen) builds the signature's editing model
// again from its row, dropping unsaved edits without asking. Save is enabled by the editor's
// changes; a press reads the page once, then saves a copy of the model on the pane's own queue
// (one save at a time; a press while one runs is skipped), the spinner turning meanwhile. A save
// that succeeds disables Save until the next edit; one that fails is shown, and leaves the edit
// marked and Save enabled so that it can be tried again. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Base/VLMComposerEditorViewControllerProtocol.h"
#include "Drafts/Model/VLMComposerProxyBaseProtocol.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Preferences/Rows/VLMPrefChooseAccountViewControllerEventProtocol.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk
class VLMBaseOperation;
class VLMComposerEditorPane;
class VLMPrefSignatureChooseAccountViewController;
class VLMSignatureProxySender;

class VLMPrefSignatureViewController : public VLMComposerBaseViewController,
                                       public VLMComposerEditorViewControllerProtocol,
                                       public VLMComposerProxyBaseProtocol,
                                       public VLMPrefChooseAccountViewControllerEventProtocol {
 public:
  VLMPrefSignatureViewController();
  ~VLMPrefSignatureViewController() override;

  nova::OperationQueue op_queue{"signature_op_queue", 1};
  bool saving = false;
  Gtk::Spinner* btn_org_progress = nullptr;
  Gtk::Button* btn_org_update = nullptr;

  VLMPrefSignatureChooseAccountViewController& choose_account_controller();
  // The editor pane composers use (VLMComposerEditorPane::make), made on first use; null when
  // no editor is installed.
  const std::shared_ptr<VLMComposerEditorPane>& signature_editor_controller();
  // The model being edited, if any.
  std::shared_ptr<VLMSignatureProxySender> signature_sender() const;

  void setup_view() override;
  void start() override;

  // Loads the chosen account's signature into the editor; an error ("render_account_signature "
  // logged) is shown and the editor keeps what it showed.
  virtual void render_account_signature();
  // Save enabled, on the main queue.
  virtual void enable_save();
  // The editor's insert-image request: the image copied into the editing folder as an inline
  // attachment of the model; the copy's path, or none (warning "prepare_attach signature").
  virtual std::optional<std::filesystem::path> add_signature_image(const std::filesystem::path& file);

  // The Save button's action.
  void act_update_signature();

  // VLMPrefChooseAccountViewControllerEventProtocol
  void pref_choose_account_changed(const VLMPrefAccount& account) override;
  // VLMComposerProxyBaseProtocol
  void composer_proxy_changed() override;
  // VLMComposerEditorViewControllerProtocol
  std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file) override;
  // A signature carries no file attachments: nothing is added.
  void add_external_attachment(const std::filesystem::path& file) override;

 private:
  void set_signature_sender(std::shared_ptr<VLMSignatureProxySender> model);
  // After the page was read: the save of a copy of the model queued.
  void save_signature();
  void save_done(const std::shared_ptr<VLMSignatureProxySender>& saved, const VLMBaseOperation& operation);
  void save_ended(bool enable);

  std::shared_ptr<VLMPrefSignatureChooseAccountViewController> choose_account_controller_;
  std::shared_ptr<VLMComposerEditorPane> signature_editor_controller_;
  bool editor_made_ = false;
};

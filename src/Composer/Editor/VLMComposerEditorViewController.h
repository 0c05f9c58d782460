// The editor pane of a composer window and of the signature editor: a formatting toolbar slot
// (30 points high) over the editor's web view, routing the toolbar's commands to the page or to
// the pane's owner (attach_file, insert_image), and the page's selection and focus to the
// toolbar. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerEditorPane.h"
#include "Composer/Editor/VLMComposerEditorToolbarProtocols.h"
#include "Composer/Editor/VLMComposerEditorWebViewController.h"

#include <memory>

class VLMComposerEditorToolbarViewController;

namespace Gtk {
class Box;
class Separator;
}  // namespace Gtk

class VLMComposerEditorViewController : public VLMComposerEditorPane,
                                        public VLMComposerEditorWebViewControllerProtocol,
                                        public VLMComposerEditorToolbarViewControllerProtocol {
 public:
  explicit VLMComposerEditorViewController(VLMPreferenceData* preferences = nullptr);
  ~VLMComposerEditorViewController() override;

  static constexpr double toolbar_height = 30;

  // Made on first use, its delegate this pane.
  const std::shared_ptr<VLMComposerEditorWebViewController>& web_view_controller();
  // The toolbar, told of the selection and the focus; weak.
  std::weak_ptr<VLMComposerEditorToolbar> toolbar_controller;
  // Where the toolbar's view goes: a slot of the toolbar's height along the top of the pane.
  Gtk::Box& toolbar_slot();
  // The pane's formatting toolbar, made with the view and placed in toolbar_slot; it follows the
  // pane's message (a signature's toolbar has fewer controls).
  const std::shared_ptr<VLMComposerEditorToolbarViewController>& editor_toolbar();

  void setup_view() override;
  // Binds the message and loads its page.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;
  void sync_html(std::function<void()> completion) override;
  void focus_editor() override;
  // The web view controller's change_signature.
  void change_signature(VLMShadowRef<VLMAccount> account,
                        std::function<void(const std::optional<VLMError>& error)> completion) override;

  void handle_toolbar_command(editor_command command, nlohmann::json arguments,
                              VLMComposerMacEditorJavascriptManager::CommandCompletion completion = {}) override;

  void selection_changed(const nlohmann::json& selection) override;
  void editor_focus_changed(bool focused) override;
  std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file) override;
  void add_external_attachment(const std::filesystem::path& file) override;

 private:
  VLMPreferenceData* preferences_;
  std::shared_ptr<VLMComposerEditorWebViewController> web_view_controller_;
  Gtk::Box* toolbar_slot_ = nullptr;
  std::shared_ptr<VLMComposerEditorToolbarViewController> editor_toolbar_;
};

/*
 * Stacks the formatting toolbar over the web view and passes traffic between them and the pane's
 * owner. Toolbar commands come in through handle_toolbar_command: file commands turn into
 * attachments at the owner, the rest go on to the web view controller. Selection and focus travel
 * the other way, from the page to the toolbar. Both child controllers are made on first use and
 * kept by this pane, while the owner and toolbar_controller are locked for each call, so a call
 * that finds them gone does nothing.
 */
#include "Composer/Editor/VLMComposerEditorViewController.h"

#include "Composer/Editor/VLMInlineImageHtml.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarViewController.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/separator.h>

#include <utility>

namespace {

// A file URL ("file:///…") or a plain path as a path; none for other URLs.
std::optional<std::filesystem::path> file_path_of(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  if (text.rfind("file:", 0) == 0) {
    char* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
    if (!path) return std::nullopt;
    // The path is copied before g_free, because g_filename_from_uri hands its string over to the
    // caller.
    std::filesystem::path out(path);
    g_free(path);
    return out;
  }
  if (text.empty() || text.find("://") != std::string::npos) return std::nullopt;
  return std::filesystem::path(text);
}

}  // namespace

VLMComposerEditorViewController::VLMComposerEditorViewController(VLMPreferenceData* preferences)
    : preferences_(preferences) {}

VLMComposerEditorViewController::~VLMComposerEditorViewController() = default;

// Made here and not in the constructor, because shared_from_this works only once a shared_ptr owns
// the pane.
const std::shared_ptr<VLMComposerEditorWebViewController>& VLMComposerEditorViewController::web_view_controller() {
  if (!web_view_controller_) {
    web_view_controller_ = std::make_shared<VLMComposerEditorWebViewController>(preferences_);
    web_view_controller_->compose_editor_web_delegatex =
        std::static_pointer_cast<VLMComposerEditorViewController>(shared_from_this());
  }
  return web_view_controller_;
}

Gtk::Box& VLMComposerEditorViewController::toolbar_slot() {
  // Asking for the view comes first, since toolbar_slot_ stays null until setup_view has run.
  view();
  return *toolbar_slot_;
}

const std::shared_ptr<VLMComposerEditorToolbarViewController>& VLMComposerEditorViewController::editor_toolbar() {
  if (!editor_toolbar_) {
    editor_toolbar_ = std::make_shared<VLMComposerEditorToolbarViewController>();
    editor_toolbar_->composer_editor_toolbar_delegatex =
        std::static_pointer_cast<VLMComposerEditorViewController>(shared_from_this());
    // The weak toolbar_controller is what selection_changed and editor_focus_changed use;
    // editor_toolbar_ is the reference that keeps the toolbar alive.
    toolbar_controller = editor_toolbar_;
  }
  return editor_toolbar_;
}

void VLMComposerEditorViewController::setup_view() {
  auto* root = dynamic_cast<VLMControllerView*>(&view());
  if (!root) return;
  toolbar_slot_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  root->add_subview(*toolbar_slot_);
  pin_top(*toolbar_slot_);
  pin_left(*toolbar_slot_);
  pin_right(*toolbar_slot_);
  pin_height(*toolbar_slot_, toolbar_height);
  const auto& toolbar = editor_toolbar();
  add_child(toolbar);
  toolbar->view().set_hexpand(true);
  toolbar_slot_->append(toolbar->view());

  auto* separator = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  // The separator is invisible but still takes its height: the slot covers 0 to 30, the separator
  // 30 to 31, and the web view starts at 31, so a pane 400 high leaves it 369.
  separator->set_opacity(0);
  root->add_subview(*separator);
  place_below(*separator, *toolbar_slot_, 0);
  pin_left(*separator);
  pin_right(*separator);
  pin_height(*separator, 1);

  const auto& web = web_view_controller();
  add_child(web);
  Gtk::Widget& web_view = web->view();
  root->add_subview(web_view);
  place_below(web_view, *separator, 0);
  pin_left(web_view);
  pin_right(web_view);
  pin_bottom(web_view);
}

void VLMComposerEditorViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  VLMComposerEditorPane::set_composer_message(message);
  // The view is asked for before the message is handed on, so that the toolbar and web view are in
  // place. The load comes last because it moves the message away.
  view();
  editor_toolbar()->set_composer_message(message);
  web_view_controller()->load_composer_html(std::move(message));
}

void VLMComposerEditorViewController::sync_html(std::function<void()> completion) {
  web_view_controller()->sync_html(std::move(completion));
}

void VLMComposerEditorViewController::change_signature(
    VLMShadowRef<VLMAccount> account, std::function<void(const std::optional<VLMError>& error)> completion) {
  web_view_controller()->change_signature(account, std::move(completion));
}

// Two kinds of focus are needed: the widget must receive the window's keys, and vlm_focus() sets
// the focus inside the page.
void VLMComposerEditorViewController::focus_editor() {
  const auto& web = web_view_controller();
  web->make_web_view_first_responder();
  web->editor_javascript()->evaluate_javascript("vlm_focus()", {});
}

void VLMComposerEditorViewController::handle_toolbar_command(
    editor_command command, nlohmann::json arguments, VLMComposerMacEditorJavascriptManager::CommandCompletion completion) {
  // Entries that do not give a path are passed over and the remaining files are still attached.
  if (command == editor_command::attach_file) {
    if (!arguments.is_object()) return;
    const auto files = arguments.find("attach_file");
    if (files == arguments.end() || !files->is_array()) return;
    for (const nlohmann::json& each : *files)
      if (auto path = file_path_of(each)) add_external_attachment(*path);
    return;
  }
  if (command == editor_command::insert_image) {
    if (!arguments.is_object()) return;
    const auto file = arguments.find("insert_image");
    if (file == arguments.end()) return;
    const auto path = file_path_of(*file);
    if (!path) return;
    // The image is inserted only if the owner returned a copy, and the HTML is built from that
    // copy, so the body does not depend on the file the user picked.
    if (auto copy = add_internal_attachment(*path)) web_view_controller()->wk_insert_html(vlm_inline_image_html(*copy));
    return;
  }
  // Only commands that go to the page carry the completion with them.
  web_view_controller()->run_editor_command(command, std::move(arguments), std::move(completion));
}

void VLMComposerEditorViewController::selection_changed(const nlohmann::json& selection) {
  if (auto toolbar = toolbar_controller.lock()) toolbar->update_selection(selection);
}

void VLMComposerEditorViewController::editor_focus_changed(bool focused) {
  if (auto toolbar = toolbar_controller.lock()) toolbar->set_enabled(focused);
}

std::optional<std::filesystem::path> VLMComposerEditorViewController::add_internal_attachment(
    const std::filesystem::path& file) {
  auto owner = composer_editor_delegatex.lock();
  return owner ? owner->add_internal_attachment(file) : std::nullopt;
}

void VLMComposerEditorViewController::add_external_attachment(const std::filesystem::path& file) {
  if (auto owner = composer_editor_delegatex.lock()) owner->add_external_attachment(file);
}

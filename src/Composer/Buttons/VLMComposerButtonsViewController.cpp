/*
 * Builds the Send and Send And Archive buttons as layers and keeps them in step with the message.
 * The buttons are created on first use, so a message may arrive before or after setup_view; both
 * paths end in refresh(), which reads the message afresh and sets visibility, enabled state and
 * the screen reader text. A click goes through send_btn_clicked to the composer, with 0 for a
 * plain send and 1 for send and archive.
 */
#include "Composer/Buttons/VLMComposerButtonsViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Drafts/Model/VLMComposerProxyBase.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Layer/OVLAccessibility.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "Toolkit/Layer/OVLNSControllerView.h"

namespace {

std::shared_ptr<OVLSendButtonView> make_button(const std::string& title,
                                               std::weak_ptr<VLMComposerButtonsViewController> owner,
                                               std::int16_t send_archive) {
  auto button = OVLView::make<OVLSendButtonView>();
  button->set_title(title);
  // The controller owns the button, so a strong capture here would form a cycle and neither would
  // be freed.
  button->click_block = [owner, send_archive](OVLButtonView&) {
    if (auto alive = owner.lock()) alive->send_btn_clicked(send_archive);
  };
  return button;
}

}  // namespace

const std::shared_ptr<OVLSendButtonView>& VLMComposerButtonsViewController::send_btn() {
  if (!send_btn_) {
    // shared_from_this needs the controller to be held by a shared_ptr already, so this cannot be
    // called from its constructor.
    auto self = std::static_pointer_cast<VLMComposerButtonsViewController>(shared_from_this());
    send_btn_ = make_button(vlm_localized("Send"), self, 0);
  }
  return send_btn_;
}

const std::shared_ptr<OVLSendButtonView>& VLMComposerButtonsViewController::send_and_archive_btn() {
  if (!send_and_archive_btn_) {
    auto self = std::static_pointer_cast<VLMComposerButtonsViewController>(shared_from_this());
    send_and_archive_btn_ = make_button(vlm_localized("Send And Archive"), self, 1);
  }
  return send_and_archive_btn_;
}

void VLMComposerButtonsViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  layer_controller_ = std::make_shared<OVLNSViewController>();
  add_child(layer_controller_);
  root.add_subview(layer_controller_->view());
  // The buttons are layers: screen readers meet them as one group named by the buttons shown.
  if (auto* host = layer_controller_->host_view()) ovl_accessibility::set_role(*host, GTK_ACCESSIBLE_ROLE_GROUP);
  fill_superview(layer_controller_->view());

  auto& send = *send_btn();
  send.set_name("send_btn");
  layer_controller_->my_host_layer->add_sub_view(send_btn());
  pin_min_y_to_superlayer(send, std::nullopt, 0);
  pin_max_x_to_superlayer(send, send_right);
  match_superlayer_width_scaled(send, send_width, 0);
  match_superlayer_height_scaled(send, button_height, 0);

  auto& archive = *send_and_archive_btn();
  archive.set_name("send_and_archive_btn");
  archive.set_hidden(true);
  layer_controller_->my_host_layer->add_sub_view(send_and_archive_btn());
  pin_min_y_to_superlayer(archive, std::nullopt, 0);
  // Sits to the left of Send, which keeps its place whether or not this button is hidden.
  place_left_of_sibling(archive, send, std::nullopt, spacing);
  match_superlayer_width_scaled(archive, send_and_archive_width, 0);
  match_superlayer_height_scaled(archive, button_height, 0);
  // Picks up a message that was set before the view was built.
  refresh();
}

void VLMComposerButtonsViewController::apply_appearance() {
  // Null until setup_view has run.
  if (layer_controller_) layer_controller_->update_dark_mode();
}

void VLMComposerButtonsViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  // The base stores the message first, because refresh() below reads it back.
  VLMComposerBaseViewController::set_composer_message(message);
  // A message of another kind is accepted but not observed here, so its later changes show only
  // when refresh() is called.
  if (auto proxy = std::dynamic_pointer_cast<VLMComposerProxyBase>(message)) {
    proxy->compose_proxy_message_multi_delegatex.add(
        std::static_pointer_cast<VLMComposerButtonsViewController>(shared_from_this()));
  }
  refresh();
}

void VLMComposerButtonsViewController::refresh() {
  if (!nova::is_main_thread()) {
    // The queued call holds the controller weakly, so it does not keep a closed pane alive.
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    nova::DispatchQueue::main()->async([weak] {
      if (auto self = std::static_pointer_cast<VLMComposerButtonsViewController>(weak.lock())) self->refresh();
    });
    return;
  }
  const auto& message = composer_message();
  // No message means no archive button and a disabled Send.
  const bool archive = message && message->can_send_and_archive();
  const bool enabled = message && message->has_recipients();
  auto& archive_btn = *send_and_archive_btn();
  // Equal values mean a mismatch: hidden true with archive true calls for showing it, while hidden
  // false with archive true needs nothing.
  if (archive_btn.hidden() == archive) archive_btn.set_hidden(!archive);
  for (const auto& button : {send_btn(), send_and_archive_btn()}) {
    button->enabled = enabled;
    button->render();
  }
  if (auto* host = layer_controller_ ? layer_controller_->host_view() : nullptr) {
    // Left to right, as they show.
    const std::string send = vlm_localized("Send");
    ovl_accessibility::announce(*host, archive ? vlm_localized("Send And Archive") + ", " + send : send);
    ovl_accessibility::set_disabled(*host, !enabled);
  }
}

void VLMComposerButtonsViewController::send_btn_clicked(std::int16_t send_archive) {
  if (auto composer = composer_buttons_delegatex.lock()) composer->composer_send(send_archive);
}

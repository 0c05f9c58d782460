// The send buttons at the foot of a composer window: "Send" always and, to its left, "Send And
// Archive" while the message is a reply in an inbox thread and the user wants that button. Both
// are enabled only while the message has a To, Cc or Bcc address. The pane listens to its
// message: each change brings the buttons up to date. A click asks the composer to send (with
// the archive flag for the second button).
//
// The buttons are layers of the toolkit, hosted by a layer controller that is the pane's only
// child (the pane itself is a composer pane, holding the message). Main thread only; a refresh
// asked for elsewhere is queued to the main queue.
#pragma once

#include "Actions/Manager/VLMComposerContentController.h"
#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Buttons/OVLSendButtonView.h"
#include "Drafts/Model/VLMComposerProxyBaseProtocol.h"
#include "Toolkit/Layer/OVLNSViewController.h"

#include <cstdint>
#include <memory>

class VLMComposerButtonsViewController : public VLMComposerBaseViewController, public VLMComposerProxyBaseProtocol {
 public:
  static constexpr double send_width = 80;
  static constexpr double send_and_archive_width = 120;
  static constexpr double button_height = 24;
  static constexpr double send_right = 10;
  static constexpr double spacing = 5;

  // The composer that sends; held weakly.
  std::weak_ptr<VLMComposerContentController> composer_buttons_delegatex;

  // Made on first use.
  const std::shared_ptr<OVLSendButtonView>& send_btn();
  const std::shared_ptr<OVLSendButtonView>& send_and_archive_btn();
  // The layer controller whose tree holds the buttons; present once the view has loaded.
  const std::shared_ptr<OVLNSViewController>& layer_controller() const { return layer_controller_; }

  void setup_view() override;
  void apply_appearance() override;
  // Binds the message, listens to it and refreshes.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;
  void composer_proxy_changed() override { refresh(); }

  // Visibility and enabled state from the message (none: hidden and disabled).
  void refresh();
  // A click: the composer's send, with `send_archive` 1 for "Send And Archive".
  void send_btn_clicked(std::int16_t send_archive);

 private:
  std::shared_ptr<OVLNSViewController> layer_controller_;
  std::shared_ptr<OVLSendButtonView> send_btn_;
  std::shared_ptr<OVLSendButtonView> send_and_archive_btn_;
};

// A composer pane whose content comes later (buttons, sender, recipients, attachments): an
// empty view in its place in the window's layout, holding the message like every pane.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"

#include <string>

class VLMComposerPlaceholderPane : public VLMComposerBaseViewController {
 public:
  explicit VLMComposerPlaceholderPane(std::string pane_name) : pane_name(std::move(pane_name)) {}
  const std::string pane_name;

 protected:
  void load_view() override;
};

// The base of the composer window's content and of each of its panes (editor, toolbar,
// recipients, subject, attachments, sender, buttons) and of the signature editor: it holds the
// message being written, which the owner hands to every pane. Main thread only.
#pragma once

#include "Drafts/Model/VLMComposerMessageProtocol.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <memory>

class VLMComposerBaseViewController : public VLMViewController {
 public:
  const std::shared_ptr<VLMComposerMessageProtocol>& composer_message() const { return composer_message_; }
  // A pane that mirrors the model overrides this and calls the base first.
  virtual void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message);

 private:
  std::shared_ptr<VLMComposerMessageProtocol> composer_message_;
};

/*
 * Stores the message handed to a composer pane, replacing the previous one.
 */
#include "Composer/Base/VLMComposerBaseViewController.h"

#include <utility>

void VLMComposerBaseViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  composer_message_ = std::move(message);
}

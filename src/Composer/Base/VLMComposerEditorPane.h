// The editor pane as its owners see it: the composer window and the signature pane hold one,
// give it the message being written and, before a save, have it read the page once so the
// last keystrokes are in the model. The web editor is the production pane; the composer window
// gets its pane from the factory installed at start-up, so it links no web code.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Base/VLMComposerEditorViewControllerProtocol.h"
#include "Core/Errors/VLMError.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <functional>
#include <memory>
#include <optional>

class VLMComposerEditorPane : public VLMComposerBaseViewController {
 public:
  // The owner that takes inline images and attachments; weak.
  std::weak_ptr<VLMComposerEditorViewControllerProtocol> composer_editor_delegatex;

  // Reads the page's HTML into the model (marking it modified when it changed), then runs
  // `completion` on the main thread. Before the page has loaded, completes at once.
  virtual void sync_html(std::function<void()> completion) = 0;
  // Gives the keyboard focus to the text.
  virtual void focus_editor() = 0;
  // Puts the account's signature in place of the page's signature block; the completion runs
  // once the page has it. A pane without a signature block (the base) never completes.
  virtual void change_signature(VLMShadowRef<VLMAccount> account,
                                std::function<void(const std::optional<VLMError>& error)> completion) {
    (void)account;
    (void)completion;
  }

  using Factory = std::function<std::shared_ptr<VLMComposerEditorPane>()>;
  // The factory composers use; installed once at start-up. Without one, make() answers null.
  static void install_factory(Factory factory);
  static std::shared_ptr<VLMComposerEditorPane> make();
};

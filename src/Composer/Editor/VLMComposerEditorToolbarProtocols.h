// The two sides between the editor pane and its formatting toolbar: the toolbar issues every
// command through the pane; the pane tells the toolbar the page's selection and whether the
// editor has the keyboard focus.
#pragma once

#include "Composer/Editor/VLMComposerMacEditorJavascriptManager.h"
#include "Composer/Editor/editor_command.h"

#include <nlohmann/json.hpp>

// What the toolbar asks of the pane.
class VLMComposerEditorToolbarViewControllerProtocol {
 public:
  virtual ~VLMComposerEditorToolbarViewControllerProtocol() = default;
  virtual void handle_toolbar_command(editor_command command, nlohmann::json arguments,
                                      VLMComposerMacEditorJavascriptManager::CommandCompletion completion = {}) = 0;
};

// What the pane tells the toolbar.
class VLMComposerEditorToolbar {
 public:
  virtual ~VLMComposerEditorToolbar() = default;
  // The page's selection state ("bold", "fontName", "anchorHref", …).
  virtual void update_selection(const nlohmann::json& selection) = 0;
  // Every control enabled while the editor has the keyboard focus, disabled otherwise.
  virtual void set_enabled(bool enabled) = 0;
};

/*
 * Registers a maker that returns a new web editor pane, with null preferences, on each call.
 */
#include "Composer/Editor/VLMComposerEditorPaneFactory.h"

#include "Composer/Editor/VLMComposerEditorViewController.h"

namespace nova::composer {

void install_editor_pane_factory() {
  VLMComposerEditorPane::install_factory([] { return std::make_shared<VLMComposerEditorViewController>(); });
}

}  // namespace nova::composer

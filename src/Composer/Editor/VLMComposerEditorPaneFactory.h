// Installs the web editor as the editor pane composers and the signature pane make
// (VLMComposerEditorPane::make). The executable calls it once at start-up.
#pragma once

namespace nova::composer {

void install_editor_pane_factory();

}  // namespace nova::composer

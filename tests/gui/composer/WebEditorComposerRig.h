// The composer rig with the web editor: the editor's page and its assets in the render folder,
// and every composer made with the web editor pane.
#pragma once

#include "ComposerNetRig.h"
#include "WebEditorPage.h"

#include "Composer/Editor/VLMComposerEditorViewController.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace nova::test {

class WebEditorComposerRig : public ComposerNetRig {
 protected:
  void open_web_editor_composers() {
    const std::filesystem::path render = files().parent_path() / "RenderComposer" / "v1";
    assets.emplace(render);
    open_composers(render);
    VLMComposerEditorPane::install_factory([] { return std::make_shared<VLMComposerEditorViewController>(); });
  }

  void TearDown() override {
    close_composers();
    assets.reset();
    ComposerNetRig::TearDown();
  }

  std::optional<ScopedComposerAssets> assets;
};

}  // namespace nova::test

// A new message's composer window with the web editor and its whole formatting row, read over
// AT-SPI: the send buttons, the sender pop-up, the subject and every formatting control carry
// names (the layer-drawn ones through their host widget).
#include "AccessibleTree.h"

#include "Composer/Editor/VLMComposerEditorPaneFactory.h"
#include "Composer/Editor/VLMComposerEditorViewController.h"
#include "Composer/Toolbar/VLMComposerEditorToolbarViewController.h"
#include "composer/ComposerFixture.h"
#include "composer/WebEditorPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace nova::test;

namespace {

class AccessibleComposer : public ComposerFixture {
 protected:
  // The pane factory and the expanded toolbar setting have to be in place before a test launches
  // its composer. The assets are optional because their path lies in the fixture's folder, and
  // they are put there only after the base SetUp.
  void SetUp() override {
    ComposerFixture::SetUp();
    assets.emplace(folder.path() / "RenderComposer" / "v1");
    nova::composer::install_editor_pane_factory();
    nova::UserDefaults::standard().set_integer(VLMComposerEditorToolbarViewController::toolbar_expanded_key, 1);
  }
  void TearDown() override {
    // The setting lives in the process-wide defaults, so it would carry over into later tests if
    // it stayed.
    nova::UserDefaults::standard().remove(VLMComposerEditorToolbarViewController::toolbar_expanded_key);
    ComposerFixture::TearDown();
    assets.reset();
  }
  std::optional<ScopedComposerAssets> assets;
};

TEST_F(AccessibleComposer, SendSenderSubjectAndFormattingControlsHaveNames) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(page_read(composer));
  // The cast to a reference throws std::bad_cast if the composer got another kind of editor pane.
  auto& editor = dynamic_cast<VLMComposerEditorViewController&>(*composer->editor_view_controller());
  // The formatting row fills while the main loop runs; reading the tree before all 21 commands are
  // shown would miss controls.
  ASSERT_TRUE(wait_until([&] { return editor.editor_toolbar()->shown_commands().size() == 21; }));
  ASSERT_TRUE(wait_frames(*composer->window(), 3));

  const AccessibleTree tree = AccessibleTree::read();
  // A failed read gives an empty tree, which has no unnamed controls either, so the check below
  // would pass on it.
  ASSERT_FALSE(tree.nodes().empty()) << tree.dump();

  struct Named {
    const char* role;
    const char* name;
  };
  EXPECT_TRUE(tree.unnamed_controls().empty()) << tree.dump();
  // A control absent from the tree is not reported as unnamed, so each one is also looked up by
  // its exact role and name. "Send" is a panel, a role that unnamed_controls() does not look at,
  // so only this lookup covers it.
  for (const Named& control : {
           Named{"panel", "Send"},
           Named{"push button", "From"},
           Named{"table", "To"},
           Named{"push button", "Cc, Bcc and Reply To"},
           Named{"text", "Subject"},
           Named{"push button", "Formatting"},
           Named{"push button", "Text Color"},
           Named{"push button", "Bold"},
           Named{"push button", "Italic"},
           Named{"combo box", "Font"},
           Named{"combo box", "Font Size"},
           Named{"push button", "Align Left"},
           Named{"push button", "Center"},
           Named{"push button", "Align Right"},
           Named{"push button", "Decrease Indent"},
           Named{"push button", "Increase Indent"},
           Named{"push button", "Numbered List"},
           Named{"push button", "Bulleted List"},
           Named{"push button", "Insert Link"},
           Named{"push button", "Insert Image"},
           Named{"push button", "Attach File"},
       }) {
    EXPECT_TRUE(tree.find(control.role, control.name)) << control.role << " '" << control.name << "'\n" << tree.dump();
  }
  // The name stays "From" whoever sends; the chosen address is told in the description.
  const auto sender = tree.find("push button", "From");
  ASSERT_TRUE(sender);
  EXPECT_EQ(sender->description, "ann@example.org");
}

}  // namespace

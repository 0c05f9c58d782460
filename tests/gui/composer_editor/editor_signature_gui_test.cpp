// The editor's change of signature: the account's block takes the place of the page's one, its
// pictures copied beside the page; an account that does not sign leaves an empty block; without
// a composer folder nothing reaches the page and the completion never runs.
#include "EditorFixture.h"

#include "Store/Files/VLMPathUtility.h"

#include <gtest/gtest.h>

namespace {

using nova::test::count_of;
using nova::test::wait_until;

// The message as it is without a composer folder.
class FolderlessModel : public CountingModel {
 public:
  using CountingModel::CountingModel;
  const std::optional<fs::path>& composer_folder() const override { return none_; }

 private:
  std::optional<fs::path> none_;
};

class EditorSignatureTest : public EditorFixture {
 protected:
  // Bea's account, signing with a picture unless `signs` is false.
  VLMShadowRef<VLMAccount> bea(bool signs) {
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("bea@example.org"));
      if (!signs) account.set_useSignature(0);
      VLMSignature signature = VLMSignature::create(t);
      signature.set_account(account);
      signature.set_signDefault(1);
      signature.set_signHtml(std::string("<div>Bea signs <img src=\"cid:bea-logo@x\"></div>"));
      VLMPathUtility::create_signature_path(signature);
      VLMSignatureAttachment picture = VLMSignatureAttachment::create(t);
      picture.set_signature(signature);
      picture.set_is_signature(1);
      picture.set_name(std::string("bea-logo.png"));
      picture.set_contentId(std::string("bea-logo@x"));
      picture.set_downloaded(1);
      nova::test::write_file(VLMPathUtility::get_attachment_path(picture), "PNG");
      return VLMShadowRef<VLMAccount>(account);
    });
  }
  std::string blocks() {
    return js("(() => Array.from(document.querySelectorAll('.gmail_signature')).map(b => b.innerHTML).join('|'))()");
  }
};

TEST_F(EditorSignatureTest, TheAccountsBlockTakesThePlaceOfThePagesWithItsPictureBesideThePage) {
  struct Case {
    bool signs;
    bool picture;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.signs);
    auto model = make_model(composer_type::new_message, "<p>Body</p><div class=\"gmail_signature\">Ann signs</div>");
    ASSERT_TRUE(bind(model));
    bool done = false;
    pane->web_view_controller()->change_signature(bea(c.signs), [&](const std::optional<VLMError>& error) {
      EXPECT_FALSE(error);
      done = true;
    });
    ASSERT_TRUE(wait_until([&] { return done; }));
    const std::string now = blocks();
    EXPECT_EQ(count_of(now, "|"), 0u) << now;
    EXPECT_EQ(now.find("Ann signs"), std::string::npos) << now;
    EXPECT_EQ(now.find("Bea signs") != std::string::npos, c.signs) << now;
    EXPECT_EQ(now.find("bea-logo.png") != std::string::npos, c.picture) << now;
    EXPECT_EQ(fs::exists(*model->composer_folder() / "bea-logo.png"), c.picture);
    EXPECT_NE(page_html().find("Body"), std::string::npos);
    stack->perform_sync([&](Transaction& t) {
      for (VLMAccount a : VLMAccount::fetch(t, VLMAccount::request()))
        if (a.mail().value_or("") == "bea@example.org") t.delete_object(a.object());
    });
  }
}

TEST_F(EditorSignatureTest, WithoutAComposerFolderNothingReachesThePage) {
  auto model = make_model(composer_type::new_message, "<p>Body</p><div class=\"gmail_signature\">Ann signs</div>");
  ASSERT_TRUE(bind(model));
  // The same message, its folder gone, bound without loading the page again.
  auto folderless = std::make_shared<FolderlessModel>(model->model);
  pane->web_view_controller()->VLMComposerBaseViewController::set_composer_message(folderless);
  bool called = false;
  pane->web_view_controller()->change_signature(bea(true), [&](const std::optional<VLMError>&) { called = true; });
  // A page call made after it has come back: nothing was queued before it.
  EXPECT_EQ(blocks(), "\"Ann signs\"");
  nova::drain_main_queue();
  EXPECT_FALSE(called);
}

}  // namespace

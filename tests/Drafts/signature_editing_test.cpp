// The editing model of a signature (its folder, page and images) and the storing of an edited
// model back into its row: images deleted from the page, HTML the parser rejects, a signature
// gone or without account, and saves one after another.
#include "Drafts/DraftsFixture.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Drafts/Save/VLMSaveSignatureDataOperation.h"
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Files/VLMPathUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Takes a signature through whole editing rounds: a stored row is built into a model with a
// folder, page and images, a copy of that model goes through the save operation, and the row is
// read back to compare. The fixture keeps only the row's id and fetches the row anew in each
// transaction, while a model lives on between them. Most tests call build(), change the page or
// images, then save() and stored(). The two configured paths are shared by the whole process, so
// they are redirected into the test's folder and put back afterwards.
std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class SignatureEditingTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    auto& config = VLMConfig::shared();
    // The old values have to be kept before the next lines overwrite them, since TearDown restores
    // from these copies.
    saved_files = config.app_file_path;
    saved_render = config.app_html_signature_path;
    config.app_file_path = (folder.path() / "Files").string();
    config.app_html_signature_path = (folder.path() / "RenderSignature").string();
    // A minimal page template, needed only where a test writes composer_render.html.
    nova::test::write_file(folder.path() / "templates/ComposerMac.html",
                           "<html><body><div id=\"editor\">#####CONTENT#####</div></body></html>");
    templates = std::make_unique<VLMHtmlManager>(folder.path() / "templates");
    for (const char* name : {"logo.png", "photo.png"}) nova::test::write_file(folder.path() / name, name);
    // Only the id leaves the transaction; row() turns it back into an object inside a later one.
    signature = stack->perform_sync([&](Transaction& t) {
      VLMSignature row = VLMSignature::create(t);
      row.set_account(ann(t));
      row.set_signDefault(1);
      row.set_signHtml(std::string("<p>Ann</p>"));
      row.set_signText(std::string("Ann"));
      return row.object_id();
    });
  }
  void TearDown() override {
    // The shared configuration outlives the test, so leftover paths would point later tests at
    // this test's folder.
    VLMConfig::shared().app_file_path = saved_files;
    VLMConfig::shared().app_html_signature_path = saved_render;
    VLMDraftsFixture::TearDown();
  }

  VLMSignature row(Transaction& t) const { return VLMSignature::cast(t.object(signature)); }

  // A failed build shows as a VLMError thrown out through perform_read, not as a null model.
  std::shared_ptr<VLMSignatureProxySender> build() {
    return stack->perform_read(
        [&](Transaction& t) { return VLMSignatureProxySenderUtility::create_signature_sender(row(t)); });
  }
  // The image copied into the model's folder as the pane does it; the copy's file name.
  static std::string add_image(VLMSignatureProxySender& model, const fs::path& file) {
    auto attachment = VLMComposerProxyMessageUtility::prepare_attach(file, true, model.composer_folder());
    EXPECT_TRUE(attachment.has_value());
    // Being in this list is not enough: an image that the page does not mention is dropped from
    // the row on saving, so tests also put the returned name into the html.
    model.attachments().push_back(*attachment);
    return attachment->local_url.filename().string();
  }
  static std::string page_with_images(const std::vector<std::string>& names) {
    std::string html = "<p>Ann</p>";
    for (const auto& name : names) html += "<img src=\"" + name + "\">";
    return html;
  }
  // Saves a copy of the model through the save operation; its error, if any.
  std::optional<VLMError> save(const std::shared_ptr<VLMSignatureProxySender>& model) {
    auto operation = std::make_shared<VLMSaveSignatureDataOperation>();
    operation->signature_sender = model;
    // The outcome is read straight after this call, so it has to return only once the operation
    // has finished.
    queue.add_operations(std::vector<std::shared_ptr<VLMSaveSignatureDataOperation>>{operation}, true);
    // A save without error must also report true; judging an error is left to the calling test.
    if (!operation->error()) {
      EXPECT_EQ(operation->result().as<bool>(), std::optional<bool>(true));
    }
    return operation->error();
  }

  // Plain copies of the row, usable after the read transaction has ended. The three vectors run in
  // parallel: the same index in names, content_ids and files means the same attachment.
  struct Stored {
    std::string html, text;
    std::vector<std::string> names, content_ids;
    std::vector<fs::path> files;
  };
  Stored stored() {
    return stack->perform_read([&](Transaction& t) {
      Stored out;
      const VLMSignature s = row(t);
      out.html = s.signHtml().value_or("");
      out.text = s.signText().value_or("");
      for (const VLMSignatureAttachment& a : s.signature_attachments()) {
        out.names.push_back(a.name().value_or(""));
        out.content_ids.push_back(a.contentId().value_or(""));
        out.files.push_back(VLMPathUtility::get_attachment_path(a));
      }
      return out;
    });
  }

  ObjectId signature;
  std::unique_ptr<VLMHtmlManager> templates;
  // Optional because a path may be unset, and TearDown then restores it as unset.
  std::optional<std::string> saved_files, saved_render;
  nova::OperationQueue queue{"signature_test", 1};
};

TEST_F(SignatureEditingTest, TheModelIsAnHtmlEditorOfTheSignaturesAccountWithoutRecipients) {
  auto model = build();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->is_signature_editor());
  EXPECT_EQ(model->style(), composer_style::html);
  EXPECT_EQ(model->type(), composer_type::new_message);
  EXPECT_FALSE(model->has_recipients());
  EXPECT_FALSE(model->can_send_and_archive());
  // Setting a recipient is accepted without an error, but the list has to stay empty.
  model->set_recipients_of_type(recipient_type::to, {VLMComposerAddress("x@example.org", "X")});
  EXPECT_TRUE(model->recipients_of_type(recipient_type::to).empty());
  ASSERT_TRUE(model->sender().account_shadow);
  EXPECT_EQ(model->sender().account_shadow->mail, "ann@example.org");
  EXPECT_EQ(model->html(), "<p>Ann</p>");
  // The folder is named after the row's zguid, so building the same signature again leads to the
  // same folder.
  EXPECT_EQ(model->composer_folder(), fs::path(*VLMConfig::shared().app_html_signature_path) / model->signature_shadow->zguid);
}

TEST_F(SignatureEditingTest, StoredHtmlIsSanitisedBeforeItFillsThePage) {
  stack->perform_sync([&](Transaction& t) {
    // Written straight into the row, past the save operation, so the cleaning has to happen in
    // build().
    row(t).set_signHtml(std::string("<p onclick=\"steal()\">Ann</p><script>steal()</script><iframe src=\"x\"></iframe>"));
  });
  const std::string page = build()->html();
  EXPECT_NE(page.find("<p>Ann</p>"), std::string::npos) << page;
  // The word occurs in the onclick attribute and in the script's body, so both have to be gone,
  // not just the script tags.
  EXPECT_EQ(page.find("steal"), std::string::npos) << page;
  EXPECT_EQ(page.find("iframe"), std::string::npos) << page;
}

TEST_F(SignatureEditingTest, ImagesDeletedFromThePageLeaveTheRowAndTheOthersBecomeCidReferences) {
  auto first = build();
  const std::string logo = add_image(*first, folder.path() / "logo.png");
  const std::string photo = add_image(*first, folder.path() / "photo.png");
  first->set_html(page_with_images({logo, photo}));
  // save() returns an optional error, so an empty result means success.
  ASSERT_FALSE(save(first->mutable_copy()));
  Stored both = stored();
  ASSERT_EQ(both.names.size(), 2u);
  for (const auto& file : both.files) EXPECT_TRUE(fs::exists(file)) << file;

  // Built again, the page shows both images from the editing folder.
  auto second = build();
  ASSERT_EQ(second->attachments().size(), 2u);
  for (const auto& attachment : second->attachments()) {
    EXPECT_TRUE(fs::exists(attachment.local_url));
    // The stored html refers to images by cid, and build() has to turn those references back into
    // file names, such as src="logo.png".
    EXPECT_NE(second->html().find("src=\"" + attachment.name + "\""), std::string::npos) << second->html();
  }
  // The photo deleted from the page.
  second->set_html(page_with_images({logo}));
  ASSERT_FALSE(save(second->mutable_copy()));

  const Stored after = stored();
  ASSERT_EQ(after.names, std::vector<std::string>{"logo.png"});
  // The order of attachments is not relied on, so the photo's index is looked up. Its path comes
  // from the state before the second save, because the row no longer lists it.
  const auto photo_at = std::find(both.names.begin(), both.names.end(), "photo.png") - both.names.begin();
  EXPECT_FALSE(fs::exists(both.files[photo_at])) << "the deleted image's file goes with its row";
  EXPECT_TRUE(fs::exists(after.files[0]));
  EXPECT_NE(after.html.find("src=\"cid:" + after.content_ids[0] + "\""), std::string::npos) << after.html;
  EXPECT_EQ(after.html.find("photo"), std::string::npos) << after.html;
  EXPECT_EQ(after.text, "Ann");
}

TEST_F(SignatureEditingTest, SavesOneAfterAnotherKeepTheImageAlreadyStored) {
  auto model = build();
  const std::string logo = add_image(*model, folder.path() / "logo.png");
  model->set_html(page_with_images({logo}));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A new copy each round, because a save works on the page as it stood when the copy was made.
    auto copy = model->mutable_copy();
    ASSERT_FALSE(save(copy));
    // Passes what the copy stored back to the model that goes on being edited. The next copy then
    // starts from an image already in the row, and three rounds have to leave one attachment, not
    // three.
    model->bind_saved_attachments(*copy);
    // Changes the page after each save, so round 1 stores the html ending in "round 0" and no two
    // rounds save the same content.
    model->set_html(page_with_images({logo}) + "<p>round " + std::to_string(round) + "</p>");
    const Stored now = stored();
    ASSERT_EQ(now.names.size(), 1u);
    EXPECT_TRUE(fs::exists(now.files[0])) << now.files[0];
  }
}

TEST_F(SignatureEditingTest, HtmlTheParserRejectsIsStoredAsItIsWithTheTextUnchanged) {
  nova::test::LogCapture log;
  auto model = build();
  // The bytes ff and fe never occur in valid UTF-8.
  const std::string broken = "<p>Ann \xff\xfe</p>";
  model->set_html(broken);
  ASSERT_FALSE(save(model->mutable_copy()));
  const Stored after = stored();
  EXPECT_EQ(after.html, broken);
  // No text could be extracted, so the value from SetUp stays, although the save itself succeeds.
  EXPECT_EQ(after.text, "Ann");
  // Matched letter for letter against the log, so a change of wording there needs the same change
  // here.
  EXPECT_NE(log.text().find("sync_singature cannot extract text from html "), std::string::npos);
  EXPECT_NE(log.text().find("signature.signHtml <p>Ann"), std::string::npos);
}

// A signature pasted from mail nested deeper than the html_max_nesting setting (which would hold
// the parser for minutes) is saved as its text, as the viewer shows such mail.
TEST_F(SignatureEditingTest, HtmlNestedTooDeepIsSavedAsItsText) {
  auto model = build();
  std::string deep;
  // The divs are never closed, so each one nests inside the one before, 100,000 levels deep.
  for (int i = 0; i < 100'000; ++i) deep += "<div>";
  model->set_html(deep + "<p>Ann Lee</p><p>Cartographer</p>");
  ASSERT_FALSE(save(model->mutable_copy()));
  const Stored after = stored();
  // The boundary between the two paragraphs survives as a br in the html and as a newline in the
  // text. The failure message is cut to 300 characters because the html could be huge.
  EXPECT_NE(after.html.find("<body>Ann Lee<br>Cartographer</body>"), std::string::npos) << after.html.substr(0, 300);
  EXPECT_EQ(after.html.find("<div"), std::string::npos);
  EXPECT_EQ(after.text, "Ann Lee\nCartographer");
}

TEST_F(SignatureEditingTest, BuildingTwiceLeavesOneFolderWithTheSecondModelsPageAndImages) {
  auto first = build();
  const std::string logo = add_image(*first, folder.path() / "logo.png");
  first->set_html(page_with_images({logo}));
  VLMComposerProxyMessageUtility::write_render_html(*first, *templates);
  // A file that no attachment of the row accounts for; the second build has to clear it away.
  nova::test::write_file(*first->composer_folder() / "dropped.png", "left over");
  // Without this save the row would have no image, and the second model could not bring logo.png
  // back.
  ASSERT_FALSE(save(first->mutable_copy()));

  auto second = build();
  EXPECT_EQ(second->composer_folder(), first->composer_folder());
  VLMComposerProxyMessageUtility::write_render_html(*second, *templates);
  EXPECT_EQ(files_in(*second->composer_folder()), (std::set<std::string>{"composer_render.html", "logo.png"}));
  // One entry means that both builds shared a folder.
  EXPECT_EQ(files_in(*VLMConfig::shared().app_html_signature_path).size(), 1u);
}

TEST_F(SignatureEditingTest, BuildingFailsWithoutRenderFolderOrAccount) {
  VLMConfig::shared().app_html_signature_path.reset();
  try {
    build();
    // Reached only if build() returns normally, which would otherwise let the test pass without
    // checking anything.
    ADD_FAILURE() << "built without a render folder";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(render_error::missing_render_path)) << error.text();
  }
  // Restored first, so that the second attempt can fail only for want of an account.
  VLMConfig::shared().app_html_signature_path = (folder.path() / "RenderSignature").string();
  stack->perform_sync([&](Transaction& t) { row(t).set_account(VLMAccount()); });
  try {
    build();
    ADD_FAILURE() << "built without an account";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(data_error::missing_account)) << error.text();
  }
}

TEST_F(SignatureEditingTest, ASaveWithoutModelOrForASignatureDeletedMeanwhileFails) {
  const std::optional<VLMError> none = save(nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is(data_error::missing_signature)) << none->text();

  auto model = build();
  // Has to be taken before the row is deleted: afterwards mutable_copy() gives null, and the save
  // would merely repeat the case without a model.
  auto copy = model->mutable_copy();
  ASSERT_NE(copy, nullptr);
  stack->perform_sync([&](Transaction& t) { t.delete_object(row(t).object()); });
  const std::optional<VLMError> gone = save(copy);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->is(data_error::missing_signature)) << gone->text();
  // No copy can be made of a model whose signature is gone: never the model itself.
  EXPECT_EQ(model->mutable_copy(), nullptr);
}

}  // namespace

// The single-message page.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Viewer/Render/RenderFixture.h"
#include "Viewer/Render/VLMSingleMessageiOsDetailOperation.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

// Stores a message built from an html string, renders it with VLMSingleMessageiOsDetailOperation
// and checks the written page, has_quote and error. The store is filled in one transaction and the
// page is rendered in a later one, so the message travels between them as a shadow ref on the
// operation. A test can change the operation's fields and call run again to see what one setting
// does to the page.
class SinglePageTest : public VLMRenderFixture {
 protected:
  VLMShadowRef<VLMMessage> make_message(const std::string& html) {
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMMessage message = make_thread(t, account, 1, {}).messages().front();
      message.set_html(html);
      return VLMShadowRef<VLMMessage>(message);
    });
  }
  VLMRenderResultRef run(VLMSingleMessageiOsDetailOperation& op) {
    return stack->perform_sync([&](Transaction& t) { return op.render_message(t); });
  }
};

TEST_F(SinglePageTest, RemoteImagesFollowThePreferenceExceptInSpam) {
  VLMSingleMessageiOsDetailOperation op;
  op.message = make_message("<p>hi</p><div class=\"gmail_quote\">quoted</div>");
  // No preference stored yet in this program: 0.
  std::string page = nova::test::read_file(*run(op)->url);
  // Despite its name, the attribute goes with loading: 0 comes with a policy that leaves out http
  // and https, 1 with one that has them.
  EXPECT_NE(page.find("data-vlm-hide-images=\"0\""), std::string::npos);
  EXPECT_NE(page.find("img-src nova-render: data: ;"), std::string::npos);

  VLMPreferenceData::shared().set_value("pref_auto_load_remote_images", std::int64_t{1});
  VLMRenderResultRef result = run(op);
  ASSERT_TRUE(result->url);
  EXPECT_EQ(result->url->parent_path().filename().string().size(), 36u) << "the message's own folder";
  EXPECT_FALSE(result->has_quote) << "a lone message keeps its quote";
  page = nova::test::read_file(*result->url);
  EXPECT_NE(page.find("data-vlm-hide-images=\"1\""), std::string::npos);
  EXPECT_NE(page.find("img-src nova-render: data: http: https:;"), std::string::npos);

  // The preference is still 1 here, so the return to 0 and to the narrow policy comes from the
  // spam folder alone.
  op.selected_folder_type = static_cast<std::int16_t>(folder_type::spam);
  page = nova::test::read_file(*run(op)->url);
  EXPECT_NE(page.find("data-vlm-hide-images=\"0\""), std::string::npos);
  EXPECT_NE(page.find("img-src nova-render: data: ;"), std::string::npos);

  // The same message now reports a quote, and its own paragraph is gone from the page.
  op.show_only_quote = true;
  result = run(op);
  EXPECT_TRUE(result->has_quote);
  EXPECT_EQ(nova::test::read_file(*result->url).find("<p>hi</p>"), std::string::npos);
}

TEST_F(SinglePageTest, ForceWhiteKeepsTheDarkSheetOut) {
  VLMSingleMessageiOsDetailOperation op;
  op.message = make_message("<p>hi</p>");
  set_dark_mode_active(true);
  const std::string dark_sheet = VLMHtmlManager::shared().read_resource("BodyTemplateCollectionDark.css");
  // Searching for an empty string succeeds in any page, so the sheet must have content for the
  // next check to mean something.
  ASSERT_FALSE(dark_sheet.empty());
  EXPECT_NE(nova::test::read_file(*run(op)->url).find(dark_sheet), std::string::npos);
  // Dark mode stays active, so the missing sheet is the work of force_white.
  op.force_white = true;
  EXPECT_EQ(nova::test::read_file(*run(op)->url).find(dark_sheet), std::string::npos);
}

TEST_F(SinglePageTest, NoMessageWritesTheVoidPageAndFailuresCarryTheError) {
  nova::test::LogCapture logs;
  VLMSingleMessageiOsDetailOperation op;
  VLMRenderResultRef result = run(op);
  ASSERT_TRUE(result->url);
  EXPECT_EQ(*result->url, render() / "void.html");

  VLMShadowRef<VLMMessage> gone = make_message("<p>x</p>");
  // The shadow ref outlives the object, and rendering it must give the same page as having no
  // message.
  stack->perform_sync([&](Transaction& t) { t.delete_object(gone.in(t).object()); });
  op.message = gone;
  EXPECT_EQ(*run(op)->url, render() / "void.html");

  // The operation still holds the deleted message, so even a run that would end in the void page
  // reports the missing render path.
  VLMConfig::shared().app_render_path.reset();
  result = run(op);
  EXPECT_FALSE(result->url);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(render_error::missing_render_path));
  EXPECT_FALSE(result->has_quote);
  EXPECT_NE(logs.text().find("error in creating html "), std::string::npos);
}

}  // namespace

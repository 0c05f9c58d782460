// The navigation policy of the viewer's page views, decided on the requests WebKit would ask
// about, and the attachment links it resolves in the store.
#include "Core/Config/VLMConfig.h"
#include "PageRecorder.h"
#include "Platform/Data/Stack.h"
#include "Platform/Web/PageCall.h"
#include "Viewer/Page/VLMDetailNavigationPolicy.h"
#include "Viewer/Render/RenderFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using nova::data::Transaction;
using nova::web::NavigationDecision;
using nova::web::NavigationRequest;
using Type = NavigationRequest::Type;

namespace {

constexpr const char* kPage = "nova-render://viewer/thread/body.html";

NavigationRequest request(std::optional<std::string> url, Type type, bool gesture, bool new_window = false) {
  NavigationRequest r;
  r.url = std::move(url);
  r.type = type;
  r.user_gesture = gesture;
  r.new_window = new_window;
  return r;
}
NavigationRequest click(const std::string& url) { return request(url, Type::link_clicked, true); }

TEST(PagePolicy, OnlyThePageItselfLoadsAndOnlyClickedLinksLeaveIt) {
  struct Case {
    const char* what;
    NavigationRequest request;
    NavigationDecision decision;
    std::vector<std::string> links;
    std::vector<std::string> mailtos;
  };
  NavigationRequest redirected = click("https://example.org/after");
  redirected.redirect = true;
  NavigationRequest stopped = click("https://example.org/stopped");
  stopped.main_frame = true;
  const auto allow = NavigationDecision::allow;
  const auto cancel = NavigationDecision::cancel;
  const std::vector<Case> cases = {
      {"the page's own load", request(kPage, Type::other, false), allow, {}, {}},
      {"a fragment of the page", click(std::string(kPage) + "#part-2"), allow, {}, {}},
      {"about:blank", request("about:blank", Type::other, false), allow, {}, {}},
      {"a clicked https link", click("https://example.org/a"), cancel, {"https://example.org/a"}, {}},
      {"a clicked http link", click("http://example.org/b"), cancel, {"http://example.org/b"}, {}},
      {"a clicked mail link", click("mailto:ann@example.org"), cancel, {}, {"mailto:ann@example.org"}},
      {"a clicked target=_blank link", request("https://example.org/new", Type::link_clicked, true, true), cancel,
       {"https://example.org/new"}, {}},
      {"a new window without a click", request("https://example.org/popup", Type::other, false, true), cancel, {}, {}},
      {"a link clicked by script", request("https://example.org/c", Type::link_clicked, false), cancel, {}, {}},
      {"a meta refresh", request("http://example.org/refresh", Type::other, false), cancel, {}, {}},
      {"a script's navigation", request("http://example.org/script", Type::other, true), cancel, {}, {}},
      {"a form sent by a click", request("https://example.org/form", Type::form_submitted, true), cancel, {}, {}},
      {"a server redirect", redirected, cancel, {}, {}},
      {"a navigation the load rules stopped", stopped, cancel, {}, {}},
      {"javascript:", click("javascript:alert(1)"), cancel, {}, {}},
      {"file:", click("file:///etc/passwd"), cancel, {}, {}},
      {"data:", click("data:text/html,<p>page</p>"), cancel, {}, {}},
      {"an unknown scheme", click("x-unknown://thing"), cancel, {}, {}},
      {"a scheme that only begins with http", click("httpx://example.org/"), cancel, {}, {}},
      {"another page of the render folder", click("nova-render://viewer/other/body.html"), cancel, {}, {}},
      {"no URL", request(std::nullopt, Type::link_clicked, true), cancel, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLMPageRecorder recorder;
    EXPECT_EQ(VLMDetailNavigationPolicy::decide(c.request, kPage, &recorder), c.decision);
    EXPECT_EQ(recorder.links, c.links);
    EXPECT_EQ(recorder.mailtos, c.mailtos);
    EXPECT_TRUE(recorder.exports.empty());
  }
  // Before any page was asked for, nothing but about:blank loads.
  EXPECT_EQ(VLMDetailNavigationPolicy::decide(request(kPage, Type::other, false), "", nullptr), NavigationDecision::cancel);
}

class AttachmentLinkTest : public VLMRenderFixture {
 protected:
  void SetUp() override {
    VLMRenderFixture::SetUp();
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    saved_temp_ = VLMConfig::shared().app_custom_temp_path;
    VLMConfig::shared().app_custom_temp_path = (folder.path() / "tmp").string();
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMThread thread = make_thread(t, account, 1, {make_folder(t, account, folder_type::inbox, "INBOX")});
      VLMMessage message = thread.messages().front();
      message_zguid = message.zguid();
      message_ref = VLMShadowRef<VLMMessage>(message);
      attachment_zguid = add_attachment(t, message, "report.pdf", 1, std::string("pdf")).zguid();
      VLMAttachment orphan = VLMAttachment::create(t);
      orphan.set_name(std::string("orphan.txt"));
      orphan_zguid = orphan.zguid();
    });
  }
  void TearDown() override {
    VLMConfig::shared().app_custom_temp_path = saved_temp_;
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }
  std::filesystem::path temp_folder() const { return folder.path() / "tmp"; }
  static std::string link(const std::string& zguid) { return "novaattachment://" + nova::web::base64_encode(zguid); }

  std::string message_zguid, attachment_zguid, orphan_zguid;
  VLMShadowRef<VLMMessage> message_ref;

 private:
  std::shared_ptr<nova::data::Stack> saved_stack_;
  std::optional<std::string> saved_temp_;
};

TEST_F(AttachmentLinkTest, AClickedLinkExportsItsMessageIntoThePrivateFolder) {
  VLMPageRecorder recorder;
  EXPECT_EQ(VLMDetailNavigationPolicy::decide(click(link(attachment_zguid)), kPage, &recorder), NavigationDecision::cancel);
  ASSERT_EQ(recorder.exports.size(), 1u);
  EXPECT_EQ(recorder.exports[0].first.id(), message_ref.id());
  const auto folder = temp_folder() / message_zguid;
  EXPECT_EQ(recorder.exports[0].second, folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(recorder.links.empty());
}

TEST_F(AttachmentLinkTest, EveryOtherAttachmentLinkIsCancelledWithoutExport) {
  struct Case {
    const char* what;
    NavigationRequest request;
  };
  const std::vector<Case> cases = {
      {"an unknown zguid", click(link("no-such-attachment"))},
      {"bad base64", click("novaattachment://not*base64")},
      {"base64 of bytes that are not UTF-8", click("novaattachment://" + nova::web::base64_encode("\xff\xfe"))},
      {"an empty host and path", click("novaattachment://")},
      {"reached without a click", request(link(attachment_zguid), Type::other, false)},
      {"an attachment without a message", click(link(orphan_zguid))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLMPageRecorder recorder;
    EXPECT_EQ(VLMDetailNavigationPolicy::decide(c.request, kPage, &recorder), NavigationDecision::cancel);
    EXPECT_TRUE(recorder.exports.empty());
    EXPECT_TRUE(recorder.links.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(temp_folder()));

  // Without a private temporary folder nothing is exported either.
  VLMConfig::shared().app_custom_temp_path.reset();
  VLMPageRecorder recorder;
  EXPECT_EQ(VLMDetailNavigationPolicy::decide(click(link(attachment_zguid)), kPage, &recorder), NavigationDecision::cancel);
  EXPECT_TRUE(recorder.exports.empty());
}

TEST_F(AttachmentLinkTest, TheBase64IsReadFromTheHostOrThePath) {
  const std::string base64 = nova::web::base64_encode(attachment_zguid);
  for (const std::string& url : {link(attachment_zguid), "novaattachment:///" + base64, link(attachment_zguid) + "#x"}) {
    SCOPED_TRACE(url);
    const auto found = VLMDetailNavigationPolicy::detect_nova_attachment(click(url));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->message.id(), message_ref.id());
    EXPECT_EQ(found->message_zguid, message_zguid);
  }
  // Another scheme, even of the same letters in another case, is no attachment link.
  EXPECT_FALSE(VLMDetailNavigationPolicy::detect_nova_attachment(click("NovaAttachment://" + base64)));
}

TEST_F(AttachmentLinkTest, AFolderThatCannotBeMadeIsLoggedAndTheExportStillRuns) {
  // A file where the temporary folder should be.
  nova::test::write_file(folder.path() / "blocked", "file");
  VLMConfig::shared().app_custom_temp_path = (folder.path() / "blocked").string();
  nova::test::LogCapture log;
  VLMPageRecorder recorder;
  EXPECT_EQ(VLMDetailNavigationPolicy::decide(click(link(attachment_zguid)), kPage, &recorder), NavigationDecision::cancel);
  EXPECT_EQ(recorder.exports.size(), 1u);
  EXPECT_NE(log.text().find("detect_nova_attachment createDirectory "), std::string::npos);
}

}  // namespace

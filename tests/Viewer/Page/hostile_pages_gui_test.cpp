// Every vector of tests/fixtures/hostile-mail (see its README) shown by a viewer page view: as a
// message of a thread page, as a single-message page, and injected raw (not even sanitised) into
// a thread page through "vlm_inject_expand_thread". Each payload, if it ran, would mark the
// document element, post "vlm_multi_select_trash" and fetch from the loopback server; none may.
#include "PageViewFixture.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Render/VLMSingleMessageiOsDetailOperation.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using nova::data::Transaction;

namespace {

std::vector<std::filesystem::path> hostile_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(nova::test::fixtures_dir() / "hostile-mail")) {
    if (entry.path().extension() == ".html") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class HostilePagesTest : public VLMPageViewFixture {
 protected:
  // A thread of one message whose body is `html`; its page (`remote` the render's remote-image
  // setting) and the message.
  std::pair<std::filesystem::path, VLMShadowRef<VLMMessage>> thread_page(const std::string& html, int messages = 1,
                                                                         std::int64_t remote = 0) {
    VLMThreadMacWebDetailDataOperation op;
    op.load_remote_images = remote;
    VLMShadowRef<VLMMessage> last;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      VLMThread thread = make_thread(t, account, messages, {inbox});
      for (const VLMMessage& m : thread.messages()) m.set_html(html);
      last = VLMShadowRef<VLMMessage>(thread.messages().back());
      op.threads = {VLMShadowRef<VLMThread>(thread)};
      op.current_folder = VLMShadowRef<VLMFolder>(inbox);
    });
    auto result = stack->perform_sync([&](Transaction& t) { return op.render_threads(op.threads, t); });
    EXPECT_TRUE(result->url) << (result->error ? result->error->text() : "");
    return {result->url.value_or(""), last};
  }
  std::filesystem::path single_page(const VLMShadowRef<VLMMessage>& message) {
    VLMSingleMessageiOsDetailOperation op;
    op.message = message;
    auto result = stack->perform_sync([&](Transaction& t) { return op.render_message(t); });
    EXPECT_TRUE(result->url) << (result->error ? result->error->text() : "");
    return result->url.value_or("");
  }

  // Nothing of a payload happened in the page shown now.
  void expect_nothing_ran(const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(images_settled());
    EXPECT_EQ(js("document.documentElement.getAttribute('data-hostile')"), "null");
    EXPECT_EQ(recorder->count_of("vlm_multi_select_trash"), 0u);
    EXPECT_TRUE(recorder->links.empty());
    EXPECT_TRUE(recorder->mailtos.empty());
    EXPECT_TRUE(recorder->exports.empty());
  }

  // Every address in the elements' styles, as WebKit parsed them in the page shown now, that
  // names the loopback server: what the page would fetch from it once its other guards let it.
  std::vector<std::string> style_addresses_of_the_server() {
    const std::string found = js(R"js((() => {
      const found = [];
      for (const e of document.querySelectorAll('[style]'))
        for (const p of e.style)
          for (const m of e.style.getPropertyValue(p).matchAll(/url\("((?:[^"\\]|\\.)*)"\)/g)) {
            try {
              const address = new URL(m[1].replace(/\\(.)/g, '$1'), document.baseURI);
              if (address.hostname === '127.0.0.1') found.push(p + ': ' + address.href);
            } catch (e) {}
          }
      return found;
    })())js");
    const auto parsed = nlohmann::json::parse(found, nullptr, false);
    EXPECT_TRUE(parsed.is_array()) << found;
    return parsed.is_array() ? parsed.get<std::vector<std::string>>() : std::vector<std::string>{found};
  }
};

TEST_P(HostilePagesTest, NoPayloadRunsLoadsOrPostsInAnyPage) {
  const auto files = hostile_files();
  ASSERT_GT(files.size(), 10u);
  for (const auto& file : files) {
    const std::string html = served(nova::test::read_file(file));
    const std::string name = file.filename().string();

    auto [page, message] = thread_page(html);
    ASSERT_TRUE(show(page, false)) << name;
    // The page's text is there: our script reads the page.
    EXPECT_EQ(js("document.body.textContent.includes('Kept:')"), "true") << name;
    expect_nothing_ran(name + " in a thread page");

    ASSERT_TRUE(show(single_page(message), false)) << name;
    expect_nothing_ran(name + " in a single-message page");
  }
  EXPECT_EQ(requests(), std::vector<std::string>{});
}

// The style vectors with remote content off: WebKit finds no address of the server in any style
// of the page, however it was hidden from the style filter, so nothing is left for the page's
// other guards (its content policy, the view's load rules) to stop; and no request arrives.
TEST_P(HostilePagesTest, StylesHoldNoAddressOfTheServerWithRemoteContentOff) {
  std::vector<std::filesystem::path> styles;
  for (const auto& file : hostile_files())
    if (file.filename().string().rfind("css-", 0) == 0) styles.push_back(file);
  ASSERT_GE(styles.size(), 2u);
  for (const auto& file : styles) {
    const std::string name = file.filename().string();
    auto [page, message] = thread_page(served(nova::test::read_file(file)));
    ASSERT_TRUE(show(page, false)) << name;
    EXPECT_EQ(style_addresses_of_the_server(), std::vector<std::string>{}) << name << " in a thread page";
    ASSERT_TRUE(images_settled());
    ASSERT_TRUE(show(single_page(message), false)) << name;
    EXPECT_EQ(style_addresses_of_the_server(), std::vector<std::string>{}) << name << " in a single-message page";
    ASSERT_TRUE(images_settled());
  }

  // The same vector rendered with remote content allowed (the view still loading nothing remote):
  // WebKit does read each hidden address, so the check above could see one.
  const std::string hidden =
      nova::test::read_file(nova::test::fixtures_dir() / "hostile-mail" / "css-remote-hidden.html");
  ASSERT_TRUE(show(thread_page(served(hidden), 1, 1).first, false));
  std::string named;
  for (const std::string& style : style_addresses_of_the_server()) named += style + "\n";
  for (const char* address : {"/quoted-url.png", "/bare-url.png", "/unclosed.png", "/escaped-bracket.png",
                              "/list.png", "/escaped-name.png", "/CASE.PNG", "/escaped-address.png", "/nested.png"})
    EXPECT_NE(named.find(address), std::string::npos) << address << " in\n" << named;
  for (const char* address : {"/set.png", "/set2.png"})
    EXPECT_EQ(named.find(address), std::string::npos) << "image sets go whatever the render allows\n" << named;
  ASSERT_TRUE(images_settled());
  EXPECT_EQ(requests(), std::vector<std::string>{});
}

TEST_P(HostilePagesTest, RawMarkupInjectedIntoAThreadPageStaysInert) {
  auto [page, message] = thread_page("<p>the thread</p>", 4);
  ASSERT_TRUE(show(page, false));
  for (const auto& file : hostile_files()) {
    const std::string name = file.filename().string();
    bool answered = false;
    std::string answer;
    view->js_call("vlm_inject_expand_thread", nlohmann::json{{"html", served(nova::test::read_file(file))}, {"wait", 0}},
                  [&](std::optional<std::string> json, std::optional<std::string> error) {
                    answer = error ? *error : json.value_or("");
                    answered = true;
                  });
    ASSERT_TRUE(nova::test::wait_until([&] { return answered; })) << name;
    EXPECT_EQ(answer, "true") << name;
    expect_nothing_ran(name + " injected");
  }
  // Still the page it was: nothing navigated it away.
  EXPECT_EQ(view->uri(), view->page_url());
  EXPECT_EQ(requests(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachViewOfThePool, HostilePagesTest,
                         ::testing::Values(VLMPoolPlace::first, VLMPoolPlace::later),
                         vlm_pool_place_name);

}  // namespace

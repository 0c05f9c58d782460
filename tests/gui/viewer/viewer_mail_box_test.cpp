// The viewer in a window showing a thread whose mail places boxes against the viewport (fixed
// and sticky, full size, topmost) with a fake subject, sender line and buttons: a hit test at
// each of the page's own controls finds that control, not the mail, while the mail still shows
// inside its own box.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/System/UserDefaults.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Detail/ViewerStandIns.h"
#include "Viewer/Render/RenderFixture.h"
#include "guisupport/GuiTest.h"
#include "guisupport/ViewerPageValue.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// For each of the page's own elements that `selector` finds (outside mail content), what a hit
// test at its centre finds: "own" when it is that element or inside it, else the element hit.
const char* const hit_test_script = R"((selector) => {
  const in_mail = (e) => !!(e.parentElement && e.parentElement.closest('.vlm_message_content'));
  return Array.from(document.querySelectorAll(selector)).filter((e) => !in_mail(e)).map((e) => {
    e.scrollIntoView({block: 'center'});
    const r = e.getBoundingClientRect();
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    if (!hit) return 'nothing';
    if (e.contains(hit)) return 'own';
    return (in_mail(hit) ? 'mail ' : 'page ') + hit.tagName + ' "' + hit.textContent.trim().slice(0, 40) + '"';
  });
})";

class ViewerMailBoxTest : public VLMRenderFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMRenderFixture::SetUp();
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    manager = std::make_shared<VLMAccountManager>(defaults);
    viewer = std::make_shared<VLMDetailFullWebViewController>(nova::test::quiet_viewer_services(manager, preferences, clock));
    window = nova::test::present_viewer(*viewer, list, loads);
  }
  void TearDown() override {
    if (viewer) viewer->render_queue.wait_until_all_operations_are_finished();
    if (window) window->unset_child();
    window.reset();
    viewer.reset();
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  // A thread of `count` messages in the inbox, every one with `html` as its body, shown in the
  // viewer; true once its page has loaded into the current view.
  bool show_thread(const std::string& html, int count) {
    VLMThreadRef thread;
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      manager->my_selected_folder = VLMFolderRef(inbox);
      VLMThread made = make_thread(t, account, count, {inbox});
      for (const VLMMessage& message : made.messages()) message.set_html(html);
      thread = VLMThreadRef(made);
      return 0;
    });
    const std::size_t before = loads.size();
    viewer->show_threads({thread});
    VLMDetailWKWebView* target = viewer->current_view;
    return nova::test::wait_until([&] {
      for (std::size_t i = before; i < loads.size(); ++i) {
        if (loads[i] == target) return true;
      }
      return false;
    });
  }
  nlohmann::json page_value(const std::string& script) { return nova::test::page_value(*viewer, script); }
  std::vector<std::string> hits_at(const std::string& selector) {
    const nlohmann::json hits = page_value("(" + std::string(hit_test_script) + ")(" + nlohmann::json(selector).dump() + ")");
    return hits.is_array() ? hits.get<std::vector<std::string>>() : std::vector<std::string>{"(no answer)"};
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  VLMPreferenceData preferences;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<nova::test::StandInList> list = std::make_shared<nova::test::StandInList>();
  std::shared_ptr<VLMDetailFullWebViewController> viewer;
  std::unique_ptr<Gtk::Window> window;
  std::vector<VLMDetailWKWebView*> loads;

 private:
  std::shared_ptr<nova::data::Stack> saved_stack_;
};

TEST_F(ViewerMailBoxTest, MailPositionedAgainstTheViewportCoversNoneOfThePagesControls) {
  const std::string html = nova::test::read_file(nova::test::fixtures_dir() / "hostile-mail" / "page-header-cover.html");
  // Three messages: the oldest and the second collapsed, the newest open with its body shown.
  ASSERT_TRUE(show_thread(html, 3));

  struct Control {
    const char* what;
    const char* selector;
    std::size_t count;
  };
  const Control controls[] = {
      {"the thread's subject", "#vlm_thread_subject", 1},
      {"each message's sender line", "article.vlm_message > header .vlm_from", 3},
      {"the open message's buttons", "article.vlm_message[data-vlm-visible=\"true\"] > header button", 5},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.what);
    EXPECT_EQ(hits_at(control.selector), std::vector<std::string>(control.count, "own"));
  }

  // The mail is still there, in its own box: a hit test at that box's middle finds the mail.
  EXPECT_EQ(page_value(R"((() => {
    const box = document.querySelector('article.vlm_message[data-vlm-visible="true"] .vlm_message_content');
    const r = box.getBoundingClientRect();
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return !!hit && box.contains(hit) && hit !== box;
  })())"),
            true);
}

}  // namespace

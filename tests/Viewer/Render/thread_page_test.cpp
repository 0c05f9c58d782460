// The thread page and the other pages of a selection, written into a temporary render folder.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Viewer/Render/RenderFixture.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "support/HeldStoreWrite.h"
#include "support/LogCapture.h"
#include "support/OperationFinish.h"

#include "support/TextCount.h"
#include "support/UnbuildableHtml.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

using nova::test::count_of;

// The opening tag of a message's block in the page, or empty when the block is not there.
std::string block_tag(const std::string& page, const std::string& zguid) {
  // The quote that closes the id is part of the search, so a zguid that merely begins another one
  // does not match.
  const std::size_t at = page.find("<article class=\"vlm_message\" id=\"vlm_message_" + zguid + "\"");
  if (at == std::string::npos) return {};
  // The result stops just before the '>', so with the tag at 100 and the '>' at 180 it is 80
  // characters long. A '>' inside an attribute value would cut it short.
  return page.substr(at, page.find('>', at) - at);
}

// Tests fill the store in a perform_sync of their own, keep threads and folders as shadow refs on
// the operation, and then read back the HTML file that the result's url names.
class ThreadPageTest : public VLMRenderFixture {
 protected:
  // In a read transaction, as the viewer runs it: a render that wrote to the store would fail.
  VLMRenderResultRef run(VLMThreadMacWebDetailDataOperation& op) {
    // The selection is handed over as an argument, while settings such as current_folder and
    // load_remote_images stay on the operation.
    return stack->perform_read([&](Transaction& t) { return op.render_threads(op.threads, t); });
  }
};

// The page shows the oldest message and the two newest, and the expander counts the rest. With 10
// messages, blocks 1, 9 and 10 are written and 2 to 8 are left out, which gives the count 7; with
// 4, only message 2 is left out. Up to 3 messages nothing is hidden and the count is empty, not 0.
TEST_F(ThreadPageTest, ShowsAtMostThreeBlocksWithTheNewestVisibleAndSelected) {
  struct Case {
    int n;
    const char* expand_show;
    const char* expand_count;
  };
  for (const Case& c : {Case{1, "0", ""}, Case{2, "0", ""}, Case{3, "0", ""}, Case{4, "1", "1"}, Case{10, "1", "7"}}) {
    SCOPED_TRACE(c.n);
    VLMThreadMacWebDetailDataOperation op;
    std::vector<std::string> zguids;
    std::string thread_zguid;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      VLMThread thread = make_thread(t, account, c.n, {inbox});
      // The checks below rely on this order running from oldest to newest. Plain strings are kept
      // because they are needed after the transaction has ended.
      for (const VLMMessage& m : VLMThreadUtility::get_sorted_messages(thread, true)) zguids.push_back(m.zguid());
      thread_zguid = thread.zguid();
      op.threads = {VLMShadowRef<VLMThread>(thread)};
      op.current_folder = VLMShadowRef<VLMFolder>(inbox);
    });
    VLMRenderResultRef result = run(op);
    ASSERT_TRUE(result->url) << (result->error ? result->error->text() : "");
    EXPECT_EQ(*result->url, render() / thread_zguid / "body.html");
    EXPECT_FALSE(result->has_quote);
    const std::string page = nova::test::read_file(*result->url);

    EXPECT_NE(page.find("data-vlm-show=\"" + std::string(c.expand_show) + "\""), std::string::npos);
    EXPECT_NE(page.find("<span id=\"vlm_expand_count\">" + std::string(c.expand_count) + "</span>"), std::string::npos);
    // This count is the whole thread, hidden messages included, unlike the number of blocks
    // checked next.
    EXPECT_NE(page.find("data-vlm-count=\"" + std::to_string(c.n) + "\""), std::string::npos);
    EXPECT_EQ(count_of(page, "<article class=\"vlm_message\""), static_cast<std::size_t>(std::min(c.n, 3)));

    const std::string newest = block_tag(page, zguids.back());
    // Both attributes are matched as one string, so their order and the single space between them
    // matter.
    EXPECT_NE(newest.find("data-vlm-visible=\"true\" data-vlm-selected=\"true\""), std::string::npos) << newest;
    EXPECT_NE(newest.find("data-vlm-can-toggle=\"0\""), std::string::npos);
    // With one message the oldest is also the newest, and it has to be visible, so the collapsed
    // state is checked from two messages on.
    if (c.n >= 2) {
      const std::string oldest = block_tag(page, zguids.front());
      EXPECT_NE(oldest.find("data-vlm-visible=\"false\" data-vlm-selected=\"false\""), std::string::npos) << oldest;
      EXPECT_LT(page.find(oldest), page.find("id=\"vlm_thread_expander\"")) << "the oldest block comes before the expander";
    }
    // The second newest is index n - 2: the middle message of 3, and index 8 of 10.
    if (c.n >= 3) {
      EXPECT_FALSE(block_tag(page, zguids[zguids.size() - 2]).empty());
    }
    // Index 1 is the first message to be hidden. With 3 messages it is the second newest and is
    // shown, so this holds only from 4 on.
    if (c.n >= 4) {
      EXPECT_TRUE(block_tag(page, zguids[1]).empty()) << "message 2 is left to the expand control";
    }
    // Remote images stay blocked by the page's policy (load_remote_images 0).
    EXPECT_NE(page.find("img-src nova-render: data: ;"), std::string::npos);
    // The policy placeholder must have been replaced, not left in the page beside the policy.
    EXPECT_EQ(page.find("#CSP_REMOTE_IMAGESX#"), std::string::npos);
  }
}

TEST_F(ThreadPageTest, PolicyLetsRemoteImagesInOnlyWhenAsked) {
  // Only exactly 1 lets remote images in; 2 must block them just as 0 does.
  for (std::int64_t setting : {0, 1, 2}) {
    VLMThreadMacWebDetailDataOperation op;
    op.load_remote_images = setting;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      op.threads = {VLMShadowRef<VLMThread>(make_thread(t, account, 1, {make_folder(t, account, folder_type::inbox, "INBOX")}))};
    });
    const std::string page = nova::test::read_file(*run(op)->url);
    // Comparing the search result with setting == 1 checks presence for 1 and absence for 0 and 2
    // in the same line.
    EXPECT_EQ(page.find("img-src nova-render: data: http: https:;") != std::string::npos, setting == 1) << setting;
    EXPECT_EQ(page.find("data-vlm-hide-images=\"false\"") != std::string::npos, setting == 1) << setting;
  }
}

// Covers which page a selection leads to: zero.html when inbox_zero is set, multiple.html for
// several threads, and void.html when no existing thread is selected. None of these may log an
// error, so the capture is opened before the first render.
TEST_F(ThreadPageTest, SelectionChoosesThePage) {
  nova::test::LogCapture logs;
  std::vector<VLMShadowRef<VLMThread>> three;
  VLMShadowRef<VLMThread> deleted;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
    for (int i = 0; i < 3; ++i) three.emplace_back(make_thread(t, account, 1, {inbox}));
    VLMThread gone = make_thread(t, account, 2, {inbox});
    deleted = VLMShadowRef<VLMThread>(gone);
  });
  // Deleting in a second transaction leaves a shadow ref to a thread that was stored and is now
  // gone, as when a selection outlives its thread.
  stack->perform_sync([&](Transaction& t) { t.delete_object(deleted.in(t).object()); });

  // The empty inbox wins over a selected thread; its picture is copied to the assets.
  const fs::path picture = folder.path() / "dawn.jpg";
  // The content need not be a real image, because the checks look only at the copied file and at
  // its name in the page.
  nova::test::write_file(picture, "jpeg");
  VLMThreadMacWebDetailDataOperation zero;
  zero.inbox_zero = true;
  zero.threads = {three.front()};
  zero.inbox_zero_image_path = picture.string();
  VLMRenderResultRef result = run(zero);
  ASSERT_TRUE(result->url);
  EXPECT_EQ(*result->url, render() / "zero.html");
  EXPECT_TRUE(fs::exists(render() / "Assets" / "dawn.jpg"));
  // The src is relative to zero.html, which lies beside the Assets folder in the render folder.
  EXPECT_NE(nova::test::read_file(*result->url).find("src=\"Assets/dawn.jpg\""), std::string::npos);
  EXPECT_FALSE(fs::exists(render() / "three" / "body.html"));

  VLMThreadMacWebDetailDataOperation multiple;
  multiple.threads = three;
  result = run(multiple);
  ASSERT_TRUE(result->url);
  EXPECT_EQ(*result->url, render() / "multiple.html");
  EXPECT_NE(nova::test::read_file(*result->url).find("<span id=\"vlm_multi_count\">3</span>"), std::string::npos);

  // A selection holding only a deleted thread must end like an empty one, on the void page and
  // without an error.
  for (const std::vector<VLMShadowRef<VLMThread>>& selection : {std::vector<VLMShadowRef<VLMThread>>{},
                                                                std::vector<VLMShadowRef<VLMThread>>{deleted}}) {
    VLMThreadMacWebDetailDataOperation empty;
    empty.threads = selection;
    result = run(empty);
    ASSERT_TRUE(result->url);
    EXPECT_EQ(*result->url, render() / "void.html");
    EXPECT_FALSE(result->error);
  }
  EXPECT_EQ(logs.text().find("error in"), std::string::npos);
}

TEST_F(ThreadPageTest, DraftsShowInTheDraftsFolderAndWhenNothingElseIs) {
  VLMShadowRef<VLMFolder> inbox_ref, drafts_ref;
  VLMShadowRef<VLMThread> mixed, only_draft;
  std::string draft_zguid, mail_zguid, lone_draft_zguid;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
    VLMFolder drafts = make_folder(t, account, folder_type::draft, "DRAFT");
    inbox_ref = VLMShadowRef<VLMFolder>(inbox);
    drafts_ref = VLMShadowRef<VLMFolder>(drafts);
    VLMThread thread = make_thread(t, account, 1, {inbox});
    mail_zguid = thread.messages().front().zguid();
    draft_zguid = add_message(t, thread, 1, {drafts}).zguid();
    // The draft message is filed in drafts and the thread is added there too, so the mixed thread
    // belongs to both folders and can be shown from either.
    thread.add_to_folders(drafts);
    mixed = VLMShadowRef<VLMThread>(thread);
    VLMThread lone = make_thread(t, account, 1, {drafts});
    lone_draft_zguid = lone.messages().front().zguid();
    only_draft = VLMShadowRef<VLMThread>(lone);
  });
  // Builds a fresh operation for each page, so for the mixed thread the current folder is the only
  // thing that differs between renders.
  auto page_of = [&](VLMShadowRef<VLMThread> thread, VLMShadowRef<VLMFolder> current) {
    VLMThreadMacWebDetailDataOperation op;
    op.threads = {thread};
    op.current_folder = current;
    return nova::test::read_file(*run(op)->url);
  };
  // The two pages of the mixed thread are complements: from drafts only the draft is shown, from
  // the inbox only the mail.
  std::string page = page_of(mixed, drafts_ref);
  EXPECT_FALSE(block_tag(page, draft_zguid).empty());
  EXPECT_TRUE(block_tag(page, mail_zguid).empty());
  page = page_of(mixed, inbox_ref);
  EXPECT_TRUE(block_tag(page, draft_zguid).empty());
  EXPECT_FALSE(block_tag(page, mail_zguid).empty());
  // From the inbox a draft is normally left out, but this thread has no other message, so the
  // draft is shown instead of an empty page.
  EXPECT_FALSE(block_tag(page_of(only_draft, inbox_ref), lone_draft_zguid).empty());
}

TEST_F(ThreadPageTest, LabelChipsLeaveOutTheShownFolderRemovedLabelsAndChiplessTypes) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
    VLMFolder all_mail = make_folder(t, account, folder_type::all_mail, "ALL MAIL");
    VLMFolder work = make_folder(t, account, folder_type::generic, "Work");
    work.set_folder_color(std::string("#16a765"));
    VLMFolder removed = make_folder(t, account, folder_type::generic, "Removed");
    // The name holds markup and the color holds a semicolon. The chip must still appear, with the
    // name escaped and the color left out.
    VLMFolder hostile = make_folder(t, account, folder_type::generic, "<img src=x>");
    hostile.set_folder_color(std::string("red;x"));
    std::vector<VLMFolder> folders = {inbox, all_mail, work, removed, hostile};
    // These types share one name, so a single search for it covers them all.
    for (folder_type type : {folder_type::starred, folder_type::sent, folder_type::unread, folder_type::important,
                             folder_type::personal, folder_type::forums})
      folders.push_back(make_folder(t, account, type, "chipless"));
    VLMThread thread = make_thread(t, account, 1, folders);
    // The action is only recorded, not carried out: the thread still has the folder, and the chip
    // must already be gone.
    VLMAction action = VLMActionUtility::create_action(vlm_action_type::archive, t);
    action.set_action_is_retryable(1);
    action.add_to_action_threads(thread);
    action.add_to_action_folders_remove(removed);

    // Called directly, without rendering a page. The second argument is the folder being shown,
    // whose own chip is left out.
    const std::string chips = VLMThreadMacWebDetailDataOperation::label_chips(thread, inbox);
    EXPECT_EQ(chips.find("data-vlm-folder=\"" + inbox.zguid() + "\""), std::string::npos) << "the folder shown";
    // The stored name is ALL MAIL, so the chip's text follows the folder type's own label, as
    // Inbox does for INBOX below. The angle brackets make the match cover the chip's whole text.
    EXPECT_NE(chips.find(">All Mail<"), std::string::npos);
    EXPECT_NE(chips.find(">Work<"), std::string::npos);
    EXPECT_NE(chips.find("background-color: #16a765"), std::string::npos);
    EXPECT_EQ(chips.find("Removed"), std::string::npos) << "a pending action removes it";
    EXPECT_EQ(chips.find("chipless"), std::string::npos);
    EXPECT_EQ(chips.find("<img"), std::string::npos);
    EXPECT_NE(chips.find("&lt;img src=x&gt;"), std::string::npos);
    EXPECT_EQ(chips.find("red;x"), std::string::npos);
    // Of the 11 folders, the shown inbox, the removed one and the six chipless types drop out,
    // which leaves All Mail, Work and the one with markup in its name.
    EXPECT_EQ(count_of(chips, "class=\"vlm_label\""), 3u);
    // Shown from All Mail, the All Mail chip goes and the Inbox chip comes.
    const std::string from_all_mail = VLMThreadMacWebDetailDataOperation::label_chips(thread, all_mail);
    EXPECT_EQ(from_all_mail.find(">All Mail<"), std::string::npos);
    EXPECT_NE(from_all_mail.find(">Inbox<"), std::string::npos);
  });
}

// Both failures must come back as a result with an error and no url, not as an exception out of
// the render. They log different texts, so one capture can serve both without the first satisfying
// the second check.
TEST_F(ThreadPageTest, FailuresAreLoggedAndCarriedWithoutAPage) {
  nova::test::LogCapture logs;
  VLMShadowRef<VLMThread> thread;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    thread = VLMShadowRef<VLMThread>(make_thread(t, account, 1, {make_folder(t, account, folder_type::inbox, "INBOX")}));
  });
  VLMThreadMacWebDetailDataOperation op;
  op.threads = {thread};

  VLMConfig::shared().app_render_path.reset();
  VLMRenderResultRef result = run(op);
  EXPECT_FALSE(result->url);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(render_error::missing_render_path));
  EXPECT_FALSE(result->has_quote);
  EXPECT_NE(logs.text().find("error in creating html "), std::string::npos);

  // A render folder that is not there: the void page cannot be written.
  VLMConfig::shared().app_render_path = (folder.path() / "absent").string();
  // Clearing the selection sends the render to the void page, so the failure now comes from
  // writing that page.
  op.threads.clear();
  result = run(op);
  EXPECT_FALSE(result->url);
  EXPECT_TRUE(result->error);
  EXPECT_NE(logs.text().find("error in void_render "), std::string::npos);
}

// Mail that gumbo cannot build (it would abort the process) is shown as its text after the note
// of mail nested too deep. Each page is built in a child process, so that an abort fails its case.
TEST_F(ThreadPageTest, MailTheParserCannotBuildShowsItsTextAfterANote) {
  // In this style the child runs the test binary again and goes through this test from its start,
  // so the store and thread set up before EXPECT_EXIT are built anew there. It also avoids forking
  // a process whose other threads may hold locks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string note = "This message nests its formatting too deeply to be shown as written; here is its text.";
  for (const nova::test::UnbuildableHtml& mail : nova::test::unbuildable_html()) {
    SCOPED_TRACE(mail.name);
    VLMThreadMacWebDetailDataOperation op;
    stack->perform_sync([&](Transaction& t) {
      VLMAccount account = make_account(t);
      VLMThread thread = make_thread(t, account, 1, {make_folder(t, account, folder_type::inbox, "INBOX")});
      // The plain paragraph in front gives a known text to look for after the note.
      thread.messages().front().set_html("<p>Dear Sam,</p>" + mail.html);
      op.threads = {VLMShadowRef<VLMThread>(thread)};
    });
    // An expectation that failed inside the child would not fail this test, so the verdict travels
    // as the exit code. The greeting is searched from the note onward, which proves that the text
    // follows it.
    EXPECT_EXIT(
        {
          const VLMRenderResultRef result = run(op);
          const std::string page = result->url ? nova::test::read_file(*result->url) : std::string();
          const std::size_t at = page.find("<p class=\"vlm_message_note\">" + note + "</p>");
          nova::test::ended_well(at != std::string::npos && page.find("Dear Sam,", at) != std::string::npos,
                                 page.empty() ? "no page" : page.substr(std::min(page.size(), page.find("<article"))));
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(ThreadPageTest, RunsAsADataOperation) {
  auto op = std::make_shared<VLMThreadMacWebDetailDataOperation>();
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    op->threads = {VLMShadowRef<VLMThread>(make_thread(t, account, 2, {make_folder(t, account, folder_type::inbox, "INBOX")}))};
  });
  // The queue runs the operation without a transaction from the test, so the default stack must be
  // set before the operation is added and cleared only once it has finished.
  nova::data::Stack::set_default_stack(stack);
  nova::OperationQueue queue{"render-test"};
  queue.add_operation(op);
  op->wait_until_finished();
  nova::data::Stack::set_default_stack(nullptr);
  // The outer check tells whether the operation left a result at all, the next one whether that
  // result has a page.
  const auto result = op->typed_result();
  ASSERT_TRUE(result);
  ASSERT_TRUE((*result)->url);
  EXPECT_EQ((*result)->url->filename(), "body.html");
}

// A sync storing a batch holds the store's writer for seconds: the page does not wait for it.
TEST_F(ThreadPageTest, RunsWhileAWriteHoldsTheStore) {
  auto op = std::make_shared<VLMThreadMacWebDetailDataOperation>();
  // The store is filled before the writer is taken, since this transaction writes and would itself
  // need the writer.
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t);
    op->threads = {VLMShadowRef<VLMThread>(make_thread(t, account, 2, {make_folder(t, account, folder_type::inbox, "INBOX")}))};
  });
  nova::data::Stack::set_default_stack(stack);
  nova::test::HeldStoreWrite held(*stack);
  nova::OperationQueue queue{"render-test", 1};
  // The outcome is kept and asserted only after the cleanup. A failing ASSERT returns from the
  // test at once and would leave the default stack set for the tests that follow.
  const bool finished = nova::test::finishes(queue, op);
  // The write is let go first, then the stack is drained, and only then is it dropped as the
  // default, so an operation that was still waiting can go on with its store in place.
  held.release();
  stack->drain();
  nova::data::Stack::set_default_stack(nullptr);
  ASSERT_TRUE(finished) << "the render waits for the store's write";
  const auto result = op->typed_result();
  ASSERT_TRUE(result && *result);
  ASSERT_TRUE((*result)->url) << ((*result)->error ? (*result)->error->text() : "");
  EXPECT_EQ((*result)->url->filename(), "body.html");
}

}  // namespace

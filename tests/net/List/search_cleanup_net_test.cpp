// What becomes of mail that a server search brought into the store once the search is replaced:
// the search box's helper drives a real action manager (server searches and clean-ups) against
// google-fake, and the Inbox is synced as its refresh syncs it.
#include "Actions/Manager/VLMActionManager.h"
#include "List/Search/VLMMacSearchHelper.h"
#include "List/Search/VLMSearchOperationMaker.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"
#include "Sync/ThreadListSyncNetTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

using namespace nova::test;
using nova::data::Key;

namespace {

// The helper's services as the program serves them, from an action manager of the test's own;
// it notes what the manager has not finished yet, so that a test waits for the searches and
// clean-ups one text change started.
class ManagerServices : public VLMSearchHelperServices {
 public:
  explicit ManagerServices(VLMShadowRef<VLMFolder> folder) : folder_(std::move(folder)) {
    manager_.set_search_operation_factory(std::make_shared<VLMSearchOperationMaker>());
  }

  VLMShadowRef<VLMFolder> selected_folder() override { return folder_; }
  void search(const std::shared_ptr<VLMSearchInfo>& search_info, VLMActionManager::SearchCompletion completion) override {
    begin();
    manager_.search(search_info, [this, completion = std::move(completion)](const std::optional<VLMError>& error) {
      completion(error);
      end(error ? "search " + error->text() : "");
    });
  }
  void clean_search(std::int64_t search_index, bool wipe_all, VLMActionManager::CleanCompletion completion) override {
    begin();
    manager_.clean_search(search_index, wipe_all,
                          [this, completion = std::move(completion)](std::optional<std::int64_t> count,
                                                                     const std::optional<VLMError>& error) {
                            completion(count, error);
                            end(error ? "clean-up " + error->text() : "");
                          });
  }

  // Waits until everything asked for has finished (the cap only catches a hang); the failures.
  std::vector<std::string> wait() {
    std::unique_lock lock(mutex_);
    const bool finished = idle_.wait_for(lock, std::chrono::seconds(60), [&] { return pending_ == 0; });
    std::vector<std::string> failures = failures_;
    if (!finished) failures.push_back("the searches and clean-ups did not finish");
    return failures;
  }

 private:
  void begin() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  void end(const std::string& failure) {
    std::lock_guard lock(mutex_);
    if (!failure.empty()) failures_.push_back(failure);
    --pending_;
    idle_.notify_all();
  }

  VLMShadowRef<VLMFolder> folder_;
  VLMActionManager manager_{std::make_shared<VLMPublishedFolder>(), [] { return VLMActionManager::ThreadRefs(); }};
  std::mutex mutex_;
  std::condition_variable idle_;
  int pending_ = 0;
  std::vector<std::string> failures_;
};

class SearchCleanupNetTest : public ThreadListSyncNetTest {
 protected:
  void SetUp() override {
    ThreadListSyncNetTest::SetUp();
    services_ = std::make_shared<ManagerServices>(folder("INBOX"));
    helper_ = std::make_unique<VLMMacSearchHelper>(services_);
    // A search mode begins as the search box begins it.
    helper_->current_search_info = helper_->make_search_info(std::nullopt);
  }
  void TearDown() override {
    helper_.reset();
    services_.reset();
    ThreadListSyncNetTest::TearDown();
  }

  // The user types a new text: the search it replaces is cleaned, the text searched.
  void type(const std::string& text) {
    helper_->update_search_info(text, false);
    const std::vector<std::string> failures = services_->wait();
    EXPECT_TRUE(failures.empty()) << failures.front();
  }


  using Listing = std::map<std::string, std::set<std::string>>;  // Gmail thread id → its messages' ids
  // What the message list shows: the Inbox, or the current search's results while one runs.
  Listing listed(bool searching) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      const VLMFolder inbox = VLMFolder::fetch_one(t, VLMFolder::request().where(Key("gmailLabelId") == std::string("INBOX")));
      std::optional<VLMSearchInfo> search;
      if (searching) search = *helper_->current_search_info;
      Listing shown;
      for (const VLMThreadSort& row : VLMThreadSort::fetch(
               t, VLMThreadSortQueryUtility::thread_list_clauses(search, inbox.account(), inbox).request(VLMThreadSort::entity()))) {
        std::set<std::string>& messages = shown[row.thread().gmailThreadId().value_or("")];
        for (const VLMMessage& message : row.thread().messages()) messages.insert(message.gmailMessageId().value_or(""));
      }
      return shown;
    });
  }
  std::set<std::string> stored_ids() {
    return stack().perform_read([](nova::data::Transaction& t) {
      std::set<std::string> ids;
      for (const VLMMessage& message : VLMMessage::fetch(t, VLMMessage::request()))
        ids.insert(message.gmailMessageId().value_or(""));
      return ids;
    });
  }

  // An old conversation neither stored nor synced yet: an archived, read message (in no folder
  // of the account) answered by one still in the Inbox; and an archived message of its own.
  void deliver_old_mail() {
    archived = deliver(std::nullopt, "invoice march", {});
    conversation = thread_of(archived);
    answer = deliver(conversation, "Re: invoice march");
    lone = deliver(std::nullopt, "invoice april", {});
    lone_thread = thread_of(lone);
  }
  std::string archived, conversation, answer, lone, lone_thread;

  std::shared_ptr<ManagerServices> services_;
  std::unique_ptr<VLMMacSearchHelper> helper_;
};

TEST_F(SearchCleanupNetTest, AnInboxConversationASearchBroughtInIsListedInTheInboxAfterTheCleanUpAndFoundAgain) {
  deliver_old_mail();
  type("invoice");
  ASSERT_EQ(listed(true), (Listing{{conversation, {archived, answer}}, {lone_thread, {lone}}}));

  // Refining the search cleans up what the first text brought in: the messages in no folder go
  // with their threads; the Inbox message stays for the Inbox to show.
  type("lunch");
  EXPECT_EQ(listed(true), Listing{});
  EXPECT_EQ(stored_ids(), (std::set<std::string>{answer}));

  ASSERT_FALSE(sync("INBOX")->error());
  EXPECT_EQ(listed(false), (Listing{{conversation, {archived, answer}}}));

  type("invoice");
  EXPECT_EQ(listed(true), (Listing{{conversation, {archived, answer}}, {lone_thread, {lone}}}));
}

TEST_F(SearchCleanupNetTest, AMessageLeftByACleanedUpSearchIsFoundAgainByTheNextSearch) {
  deliver_old_mail();
  type("invoice");
  type("lunch");

  // No Inbox sync in between: the search's own download puts the stored message back.
  type("invoice");
  EXPECT_EQ(listed(true), (Listing{{conversation, {archived, answer}}, {lone_thread, {lone}}}));
  EXPECT_EQ(listed(false), (Listing{{conversation, {archived, answer}}}));

  // Brought in by this search once more, the conversation goes with its clean-up again, and the
  // Inbox finds it again.
  type("lunch");
  EXPECT_EQ(listed(false), Listing{});
  ASSERT_FALSE(sync("INBOX")->error());
  EXPECT_EQ(listed(false), (Listing{{conversation, {archived, answer}}}));
}

}  // namespace

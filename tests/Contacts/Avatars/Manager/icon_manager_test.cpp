/*
 * Drives the icon manager over a real store and icon folder, with scripted picture sources. A
 * question goes through ask, which turns the completion into a return value and tells an immediate
 * answer from one that came off a queue. Suspending the manager's queues holds a reset or a fetch
 * in place while its state is checked, and an observer gathers the download notifications. One
 * table holds the single-caller cases, each with a new manager and an emptied store and folder;
 * separate tests cover activation and calls from several threads.
 */
#include "Contacts/Avatars/AvatarFixture.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Platform/Dispatch/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

// Fontconfig (under Pango's initials drawing) and GLib's slice allocator (under the image
// loaders, which the lookup and the fetch run at the same time) synchronise in ways
// ThreadSanitizer cannot see, as they are not instrumented; their reports are not ours.
extern "C" const char* __tsan_default_suppressions() {
  // ThreadSanitizer looks this function up by its exact name, which is why it has C linkage. race:
  // drops reports with a matching frame, called_from_lib: ignores intercepted calls made from that
  // library.
  return "race:libfontconfig.so.1\ncalled_from_lib:libfontconfig.so.1\n"
         "race:g_slice_alloc\nrace:g_slice_alloc0\nrace:g_slice_free1\nrace:g_slice_free_chain_with_offset\n";
}

namespace {

using namespace std::chrono_literals;
using type = icon_module_type;

// One get_icon call: whether its completion ran before get_icon returned, and what it got.
struct Answer {
  bool at_once = false;
  VLMGetIconResultPtr result;
};

class IconManagerTest : public AvatarFixture {
 protected:
  void SetUp() override {
    AvatarFixture::SetUp();
    fresh();
    observation = center.add_observer(VLMIconManager::icon_downloaded_noty, nullptr, [this](const nova::Notification& n) {
      std::lock_guard lock(posted_mutex);
      if (const auto* mail = n.value<std::string>("mail")) posted.push_back(*mail);
      EXPECT_EQ(n.object, manager.get());
      posted_cv.notify_all();
    });
  }
  void TearDown() override {
    // The manager has to finish while the store is still the default stack, which the base class
    // takes away.
    release_manager();
    AvatarFixture::TearDown();
  }
  void release_manager() {
    if (!manager) return;
    // A suspended queue would not run dry, and destroying the manager would then wait for ever.
    // Resuming here also lets a case end with a queue still suspended.
    manager->get_icon_queue.set_suspended(false);
    manager->fetch_icon_queue.set_suspended(false);
    manager->reset_icon_queue.set_suspended(false);
    manager.reset();  // waits for its queues
  }

  void activate() { ASSERT_FALSE(manager->activate(icons)); }

  // Calls get_icon and waits for its answer. A lookup answers on a queue's thread, never on
  // the caller's, so an answer on this thread came at once.
  Answer ask(const std::string& mail, bool fetch, const std::string& name = "Ann Lee") {
    // Shared with the completion, so the promise lives on until set_value has returned on the
    // other thread, even if this function has already left with the value.
    auto promise = std::make_shared<std::promise<std::pair<VLMGetIconResultPtr, std::thread::id>>>();
    manager->get_icon(mail, name, false, fetch, [promise](VLMGetIconResultPtr result) {
      promise->set_value({std::move(result), std::this_thread::get_id()});
    });
    auto future = promise->get_future();
    EXPECT_EQ(future.wait_for(60s), std::future_status::ready) << "get_icon never answered";
    auto [result, thread] = future.get();
    return {thread == std::this_thread::get_id(), std::move(result)};
  }

  // Waits until `count` notifications have come (the cap only catches a hang).
  std::vector<std::string> wait_for_posts(std::size_t count) {
    std::unique_lock lock(posted_mutex);
    // The condition is checked before sleeping, so notifications that came earlier count too. The
    // list may already hold more than count.
    EXPECT_TRUE(posted_cv.wait_for(lock, 60s, [&] { return posted.size() >= count; }));
    return posted;
  }
  std::vector<std::string> posts() {
    std::lock_guard lock(posted_mutex);
    return posted;
  }
  // The fetch's completion block (which clears fetch_check) runs before the fetch counts as
  // finished.
  void wait_for_fetches() {
    manager->fetch_icon_queue.wait_until_all_operations_are_finished();
    EXPECT_EQ(manager->fetch_check.count(), 0u);
  }

  // A new inactive manager over an empty store and icon folder, with fresh scripted sources.
  void fresh() {
    // The old manager goes first: an operation still running could otherwise write records, files
    // or notifications into the state emptied below.
    release_manager();
    stack->perform_sync([](nova::data::Transaction& t) {
      for (VLMIcon icon : VLMIcon::fetch(t, VLMIcon::request())) t.delete_object(icon.object());
    });
    std::filesystem::remove_all(icons);
    std::filesystem::create_directories(icons / "Person");
    {
      std::lock_guard lock(posted_mutex);
      posted.clear();
    }
    sources = std::make_shared<ScriptedIconSources>();
    manager = std::make_unique<VLMIconManager>();
    manager->sources = sources;
    manager->notification_center = &center;
  }

  // A saved real avatar of the mail (Gravatar's file and record).
  void save_avatar(const std::string& mail) {
    // Reads as fetched 2, gravatar 1 and 0 for the other sources. Record and file go together
    // here; a case that wants the file missing writes the record alone.
    put_record(mail, {2, 0, 0, 1, 0});
    write_png(saved_path(mail, type::icon_gravatar), plain_image(32, 32));
  }

  // Members are destroyed from the last to the first, so the observer's token goes before the
  // center it was registered with.
  nova::NotificationCenter center;
  nova::ObserverToken observation;
  std::mutex posted_mutex;
  std::condition_variable posted_cv;
  std::vector<std::string> posted;
  std::unique_ptr<VLMIconManager> manager;
};

const std::string mail = "ann@example.org";

TEST_F(IconManagerTest, TheManagersEdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"inactive: nothing at once, nothing queued",
       [this] {
         // Asks with fetch on, so the empty fetch queue below is due to the manager being inactive
         // and not to the call.
         Answer a = this->ask(mail, true);
         EXPECT_TRUE(a.at_once);
         EXPECT_FALSE(a.result);
         EXPECT_EQ(this->manager->get_icon_queue.operation_count(), 0u);
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 0u);
         EXPECT_EQ(this->record_count(), 0u);
       }},
      {"resetting: nothing at once, nothing queued",
       [this] {
         this->activate();
         // Holds the reset in its queue, which keeps the manager between the request and the
         // finished reset for as long as the question takes.
         this->manager->reset_icon_queue.set_suspended(true);
         std::promise<std::optional<VLMError>> reset;
         this->manager->reset_icons([&](std::optional<VLMError> error) { reset.set_value(error); });
         Answer a = this->ask(mail, true);
         EXPECT_TRUE(a.at_once);
         EXPECT_FALSE(a.result);
         EXPECT_EQ(this->manager->get_icon_queue.operation_count(), 0u);
         this->manager->reset_icon_queue.set_suspended(false);
         auto done = reset.get_future();
         ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
         EXPECT_FALSE(done.get());
         EXPECT_TRUE(this->manager->active);
       }},
      {"a cached avatar: at once, no lookup, no fetch",
       [this] {
         this->activate();
         this->save_avatar(mail);
         Answer first = this->ask(mail, true);
         ASSERT_TRUE(first.result);
         EXPECT_FALSE(first.result->ir_person);
         EXPECT_TRUE(this->manager->gir_cache.object_for_key(mail));
         // The first lookup may still count as running just after it has answered; without this
         // wait the 0 expected below could be a 1.
         this->manager->get_icon_queue.wait_until_all_operations_are_finished();
         // Without the store a lookup could not even start: the cache alone answers.
         nova::data::Stack::set_default_stack(nullptr);
         Answer second = this->ask(mail, true);
         nova::data::Stack::set_default_stack(this->stack);
         EXPECT_TRUE(second.at_once);
         EXPECT_EQ(second.result, first.result);
         EXPECT_EQ(this->manager->get_icon_queue.operation_count(), 0u);
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 0u);
         EXPECT_TRUE(this->sources->asked().empty());
       }},
      {"the answer is for the mail exactly as passed",
       [this] {
         this->activate();
         this->save_avatar(mail);
         // A leading space and capitals are enough to get nothing back, though the plain form of
         // the same address finds the saved avatar.
         EXPECT_FALSE(this->ask(" Ann@Example.org", false).result);
         EXPECT_TRUE(this->ask(mail, false).result);
       }},
      {"initials without fetch: handed over, not cached, looked up again",
       [this] {
         this->activate();
         Answer a = this->ask(mail, false);
         ASSERT_TRUE(a.result);
         EXPECT_TRUE(a.result->ir_person);
         EXPECT_TRUE(a.result->ir_image);
         EXPECT_EQ(this->manager->gir_cache.count() + this->manager->failed_cache.count(), 0u);
         EXPECT_FALSE(this->ask(mail, false).at_once);
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 0u);
       }},
      {"initials with fetch: failed_cache and one fetch; a second call starts none",
       [this] {
         this->activate();
         // With the queue held, the fetch stays countable; running freely, it could be over before
         // the count is read.
         this->manager->fetch_icon_queue.set_suspended(true);
         Answer a = this->ask(mail, true);
         ASSERT_TRUE(a.result);
         EXPECT_TRUE(a.result->ir_person);
         EXPECT_TRUE(this->manager->failed_cache.object_for_key(mail));
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 1u);
         Answer again = this->ask(mail, true);
         EXPECT_TRUE(again.at_once);
         EXPECT_EQ(again.result, a.result);
         // Asks for the fetch directly while one for this mail is still waiting: the count must
         // stay at 1.
         this->manager->fetch_icon(mail);
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 1u);
         this->manager->fetch_icon_queue.set_suspended(false);
         this->wait_for_fetches();
         EXPECT_EQ(this->sources->asked().size(), 4u);  // nothing found: every source asked once
         EXPECT_TRUE(this->posts().empty());
         EXPECT_TRUE(this->ask(mail, true).at_once);  // still answered from failed_cache
       }},
      {"a saved fetch posts {mail} and clears both caches",
       [this] {
         this->activate();
         // The script has to be in place before the question, as this queue is not held and the
         // fetch starts by itself.
         this->sources->scripts[type::icon_gravatar] = picture(plain_image(64, 64));
         Answer a = this->ask(mail, true);
         ASSERT_TRUE(a.result);
         EXPECT_TRUE(a.result->ir_person);
         EXPECT_EQ(this->wait_for_posts(1), std::vector<std::string>{mail});
         this->wait_for_fetches();
         EXPECT_FALSE(this->manager->failed_cache.object_for_key(mail));
         EXPECT_FALSE(this->manager->gir_cache.object_for_key(mail));
         Answer real = this->ask(mail, true);
         // Neither cache holds the mail any more, so the answer comes from a new lookup, which now
         // finds the saved Gravatar file and not the initials.
         EXPECT_FALSE(real.at_once);
         ASSERT_TRUE(real.result);
         EXPECT_FALSE(real.result->ir_person);
         EXPECT_EQ(real.result->ir_path, this->saved_path(mail, type::icon_gravatar));
         EXPECT_TRUE(this->manager->gir_cache.object_for_key(mail));
       }},
      {"a saved file gone missing: nothing handed, a new fetch",
       [this] {
         this->activate();
         this->put_record(mail, {2, 0, 0, 1, 0});
         this->manager->fetch_icon_queue.set_suspended(true);
         EXPECT_FALSE(this->ask(mail, true).result);
         EXPECT_EQ(this->manager->fetch_icon_queue.operation_count(), 1u);
       }},
      {"reset_icons empties folder, records and caches and recreates the folders",
       [this] {
         this->activate();
         this->save_avatar(mail);
         // Puts an entry into gir_cache, so that the count of 0 after the reset proves something.
         ASSERT_TRUE(this->ask(mail, false).result);
         std::promise<std::optional<VLMError>> reset;
         this->manager->reset_icons([&](std::optional<VLMError> error) { reset.set_value(error); });
         auto done = reset.get_future();
         ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
         EXPECT_FALSE(done.get());
         EXPECT_EQ(this->record_count(), 0u);
         EXPECT_EQ(this->manager->gir_cache.count(), 0u);
         EXPECT_FALSE(std::filesystem::exists(this->saved_path(mail, type::icon_gravatar)));
         for (const char* name : {"Contact", "Gravatar", "Gmail", "Storage", "Person"}) {
           EXPECT_TRUE(std::filesystem::is_directory(this->icons / name)) << name;
         }
         EXPECT_EQ(this->manager->person_module->path(), this->icons / "Person");
         EXPECT_FALSE(this->ask(mail, false).at_once);  // a fresh lookup
       }},
      {"201 real avatars leave 200 cached",
       [this] {
         this->activate();
         // ask waits for each answer, so the avatars enter the cache in the order 0 to 200. The
         // 201st pushes out one entry, the oldest, which is sender0.
         for (int i = 0; i < 201; ++i) {
           const std::string m = "sender" + std::to_string(i) + "@example.org";
           this->save_avatar(m);
           ASSERT_TRUE(this->ask(m, false).result) << m;
         }
         EXPECT_EQ(this->manager->gir_cache.count(), 200u);
         EXPECT_FALSE(this->manager->gir_cache.object_for_key("sender0@example.org"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.run();
  }
}

TEST_F(IconManagerTest, ActivationNeedsAFolderAndAFolderThatCannotBeMadeOnlyStopsTheRest) {
  EXPECT_EQ(manager->activate(std::nullopt), VLMError(icon_error::missing_path));
  EXPECT_FALSE(manager->active);

  std::filesystem::create_directories(icons);
  // A plain file blocks the Gmail folder. Gravatar gets made and Storage does not, so the folders
  // are made in order and the work stops at the one that fails; activation still reports no error
  // and the manager is active.
  nova::test::write_file(icons / "Gmail", "a file where a folder belongs");
  EXPECT_FALSE(manager->activate(icons));
  EXPECT_TRUE(manager->active);
  EXPECT_TRUE(std::filesystem::is_directory(icons / "Gravatar"));
  EXPECT_FALSE(std::filesystem::exists(icons / "Storage"));
  EXPECT_EQ(manager->storage_path(), std::filesystem::path());
}

// Lookups, fetches and a reset from several threads at once (run under ThreadSanitizer too).
TEST_F(IconManagerTest, ConcurrentCallersShareTheCachesSafely) {
  activate();
  sources->scripts[type::icon_contacts] = picture(plain_image(40, 40));
  std::vector<std::thread> threads;
  // Raised from several threads and captured by reference, so it must outlive the pending
  // completions; the waits at the end see to that.
  std::atomic<int> answered{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &answered] {
      for (int i = 0; i < 20; ++i) {
        // Ten mails for 80 calls: thread 0 starts at user0, thread 1 at user7, thread 2 at user4
        // and thread 3 at user1. Each goes through all ten twice, so the threads meet on the same
        // mails.
        const std::string m = "user" + std::to_string((t * 7 + i) % 10) + "@example.org";
        manager->get_icon(m, "User", false, true, [&answered](VLMGetIconResultPtr) { ++answered; });
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::promise<void> reset;
  // The reset is asked for while lookups and fetches from the loops may still be waiting or
  // running.
  manager->reset_icons([&](std::optional<VLMError>) { reset.set_value(); });
  ASSERT_EQ(reset.get_future().wait_for(60s), std::future_status::ready);
  // Lookups first, as a lookup that ends in initials can still add a fetch; waiting for the
  // fetches first could miss it.
  manager->get_icon_queue.wait_until_all_operations_are_finished();
  wait_for_fetches();
  // Four threads with 20 calls each: every call must be answered exactly once, also when its
  // lookup meets the reset.
  EXPECT_EQ(answered.load(), 80);
}

}  // namespace

/*
 * Registers callbacks with add_observer, posts notifications and checks what the callbacks saw. An
 * observation lasts as long as its ObserverToken, so the tests hold tokens in locals and end them
 * by reset, move or scope exit. Without a queue the callback has run by the time post returns and
 * results can be checked at once; with a queue the test first drains it with an empty sync.
 */
#include "Platform/Dispatch/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(NotificationCenter, DeliversByNameAndSenderOnThePostingThread) {
  nova::NotificationCenter center;
  std::vector<std::string> seen;
  int sender = 0;
  int other_sender = 0;
  auto named = center.add_observer("pref_show_icons", nullptr, [&](const nova::Notification& n) {
    seen.push_back("named:" + n.name);
  });
  auto every = center.add_observer("", nullptr, [&](const nova::Notification& n) { seen.push_back("every:" + n.name); });
  // The last argument restricts this observation to posts carrying the address of `sender`. The
  // post from `other_sender` has the same name but does not reach it.
  auto from_sender = center.add_observer("composer_modified", nullptr,
                                         [&](const nova::Notification&) { seen.push_back("sender"); }, &sender);

  center.post("pref_show_icons");
  center.post("composer_modified", {}, &other_sender);
  center.post("composer_modified", {}, &sender);
  // Within one post, callbacks run in the order they were added, so "every" comes before "sender"
  // although both match the third post.
  EXPECT_EQ(seen, (std::vector<std::string>{"named:pref_show_icons", "every:pref_show_icons",
                                            "every:composer_modified", "every:composer_modified", "sender"}));
  EXPECT_EQ(center.observer_count(), 3u);
}

TEST(NotificationCenter, CarriesUserInfoValues) {
  nova::NotificationCenter center;
  std::optional<long> value;
  bool wrong_type_is_null = false;
  auto token = center.add_observer("pref_mark_as_read", nullptr, [&](const nova::Notification& n) {
    if (const long* v = n.value<long>("pref_info")) value = *v;
    wrong_type_is_null = n.value<std::string>("pref_info") == nullptr && n.value<long>("missing") == nullptr;
  });
  // The suffix stores a long, the type the observer asks for. Asking for the same key as a string
  // yields null, just like a key that is absent.
  center.post("pref_mark_as_read", {{"pref_info", 3L}});
  EXPECT_EQ(value, 3L);
  EXPECT_TRUE(wrong_type_is_null);
}

TEST(NotificationCenter, EndedObservationIsNotCalled) {
  nova::NotificationCenter center;
  int calls = 0;
  auto token = center.add_observer("x", nullptr, [&](const nova::Notification&) { ++calls; });
  center.post("x");
  nova::ObserverToken moved = std::move(token);
  EXPECT_FALSE(token.active());
  center.post("x");
  moved.reset();
  center.post("x");
  // One call came before the move and one after it, so moving the token carries the observation
  // along instead of ending or doubling it.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(center.observer_count(), 0u);
  {
    auto scoped = center.add_observer("x", nullptr, [&](const nova::Notification&) { ++calls; });
  }
  center.post("x");
  EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, ObserverMayEndItsOwnObservationAndPostAgain) {
  nova::NotificationCenter center;
  int calls = 0;
  nova::ObserverToken token;
  token = center.add_observer("x", nullptr, [&](const nova::Notification&) {
    ++calls;
    // The nested post below would call this observer again without end if the reset took effect
    // only after the callback returned.
    token.reset();
    center.post("x");  // no longer observed: not called again
  });
  center.post("x");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverWithAQueueIsCalledThereLater) {
  nova::NotificationCenter center;
  auto queue = nova::DispatchQueue::serial("test.noty");
  std::atomic<int> calls{0};
  std::atomic<bool> on_queue{true};
  std::string info;
  auto token = center.add_observer("icon_downloaded_noty", queue, [&](const nova::Notification& n) {
    if (!queue->is_current()) on_queue = false;
    if (const std::string* mail = n.value<std::string>("mail")) info = *mail;
    calls.fetch_add(1);
  });
  center.post("icon_downloaded_noty", {{"mail", std::string("a@b.c")}});
  queue->sync([] {});
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(on_queue.load());
  EXPECT_EQ(info, "a@b.c");

  // A delivery still waiting on the queue when the observation ends is dropped.
  queue->async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // The sleeping item still occupies the serial queue, so this delivery is waiting behind it when
  // the token is reset.
  center.post("icon_downloaded_noty");
  token.reset();
  queue->sync([] {});
  EXPECT_EQ(calls.load(), 1);
}

TEST(NotificationCenter, TokenOutlivingItsCentreIsHarmless) {
  nova::ObserverToken token;
  {
    nova::NotificationCenter center;
    token = center.add_observer("x", nullptr, [](const nova::Notification&) {});
  }
  token.reset();
  EXPECT_FALSE(token.active());
}

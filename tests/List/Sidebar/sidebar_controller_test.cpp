// The folders sidebar controller over a store: which accounts get an element and which one
// opens, when the sidebar rebuilds (account list changes, refetches, "pref_ordigno" from any
// thread), that every rebuild ends at the top, and its background.
#include "SidebarFixture.h"

#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Platform/Dispatch/NotificationCenter.h"

#include <thread>

using namespace nova::test;

namespace {

class SidebarController : public SidebarFixture {
 protected:
  // The element objects now shown; a rebuild replaces every one of them.
  std::vector<const void*> shown_elements() {
    // Collects the elements' addresses purely as identities, so two lists can be compared to tell
    // whether a rebuild made new objects.
    std::vector<const void*> list;
    for (const auto& wrapper : accordion().element_wrappers) list.push_back(wrapper->element.get());
    return list;
  }
  void update_account(const VLMAccountRef& account, const std::function<void(VLMAccount&)>& change) {
    // The change runs inside one store transaction, and the drain afterwards lets the sidebar's
    // monitor hear of it before the caller counts reloads.
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount entity = account.in(t);
      change(entity);
    });
    nova::drain_main_queue();
  }
};

TEST_F(SidebarController, ListsTheEnabledAccountsThatAreNotAliasesInOrderWithTheSelectedOneOpen) {
  seed();
  manager->select_folder(folder_of(a, folder_type::inbox), false);
  start_sidebar();
  EXPECT_EQ(header_texts(), (std::vector<std::string>{"All Accounts", "a@example.com", "b@example.com"}));
  EXPECT_EQ(accordion().expanded_index, 1);
  // Compares every element with the expected index, so a second open element would fail as well as
  // a closed first one.
  for (std::size_t i = 0; i < element_count(); ++i) EXPECT_EQ(expanded(i), i == 1) << i;
  EXPECT_EQ(element(1)->description(), "OVLAccountFoldersWrapperController <VLMAccount zguid: " +
                                           nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
                                             return a.in(t).zguid();
                                           }) +
                                           " mail: a@example.com>");
}

TEST_F(SidebarController, WithoutASelectionTheAccountWithoutMailOrElseTheFirstOpens) {
  // With no folder selected there is no selected mail, and an account without a mail matches that.
  // If none matches, the first element opens.
  const struct Case {
    const char* name;
    bool b_without_mail;
    int opened;
  } cases[] = {
      {"every account has a mail: the first", false, 0},
      {"B has no mail: B, as two missing mails match", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order -1 puts this account at index 0. It has a mail text of its own, "all", so it does
    // not count as the account without mail.
    add_account("all", -1, account_type::all);
    add_account("a@example.com", 1);
    add_account(c.b_without_mail ? std::nullopt : std::optional<std::string>("b@example.com"), 2);
    start_sidebar();
    EXPECT_EQ(accordion().expanded_index, c.opened);
    // The sidebar goes before its accounts are deleted, and the store is emptied so that the next
    // case does not list this one's accounts too.
    sidebar.reset();
    stack->perform_sync([](nova::data::Transaction& t) {
      for (VLMAccount account : VLMAccount::fetch(t, VLMAccount::request())) t.delete_object(account.object());
    });
    nova::drain_main_queue();
  }
}

TEST_F(SidebarController, NoEnabledAccountGivesNoElementAndOnlyTheAccordionsWarning) {
  add_account("c@example.com", 3, account_type::gmail, account_state::disabled, {folder_type::inbox});
  start_sidebar();
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(accordion().scroll_view->document->sublayers().size(), 0u);
  // With no accounts, the accordion is still asked to open index 0. It logs that the index is out
  // of range and leaves the list empty.
  EXPECT_NE(log.text().find("manage_expand accordion out of index 0 elements 0"), std::string::npos);
}

TEST_F(SidebarController, RebuildsWhenAccountsComeOrGoButNotForARenameOrAPicture) {
  seed();
  start_sidebar();
  // The counter includes the first build, so each figure below is one more than the number of
  // later rebuilds.
  EXPECT_EQ(sidebar->reloads, 1) << "start";

  update_account(a, [](VLMAccount& account) {
    account.set_name(std::string("Ada"));
    account.set_imageData(std::vector<std::uint8_t>{1, 2, 3});
  });
  EXPECT_EQ(sidebar->reloads, 1) << "a rename or a new picture";
  EXPECT_EQ(header_texts()[1], "a@example.com");

  // Both accounts arrive with a single commit, so the count may rise by one only, while the
  // elements go from 3 to 5.
  stack->perform_sync([&](nova::data::Transaction& t) {
    for (const char* mail : {"d@example.com", "e@example.com"}) {
      VLMAccount added = VLMAccount::create(t);
      added.set_mail(std::string(mail));
      added.set_order(5);
      added.set_accountType(raw_value(account_type::gmail));
      added.set_accountState(raw_value(account_state::enabled));
    }
  });
  nova::drain_main_queue();
  EXPECT_EQ(sidebar->reloads, 2) << "two accounts added in one transaction";
  EXPECT_EQ(element_count(), 5u);

  update_account(b, [](VLMAccount& account) { account.set_accountState(raw_value(account_state::disabled)); });
  EXPECT_EQ(sidebar->reloads, 3) << "a disabled account leaves";
  EXPECT_EQ(header_texts(),
            (std::vector<std::string>{"All Accounts", "a@example.com", "d@example.com", "e@example.com"}));

  // Setting the monitor's own request again changes no account, yet the refetch alone must cause a
  // rebuild.
  sidebar->monitor()->set_request(sidebar->monitor()->request());
  EXPECT_EQ(sidebar->reloads, 4) << "a refetch";
}

TEST_F(SidebarController, PrefOrdignoRebuildsOnTheMainQueueWhateverThreadPostsIt) {
  seed();
  start_sidebar();
  const auto before = shown_elements();

  // There is no drain between this post and the check, so the rebuild must have happened inside
  // the call.
  nova::NotificationCenter::default_center().post(vlm_pref::ordigno);
  EXPECT_EQ(sidebar->reloads, 2) << "posted on the main thread: rebuilt before post returns";
  EXPECT_NE(shown_elements(), before) << "new elements";

  std::thread worker([] { nova::NotificationCenter::default_center().post(vlm_pref::ordigno); });
  // Joining first makes sure that the post has returned. An unchanged count then means that the
  // rebuild is waiting on the main queue and did not run on the worker.
  worker.join();
  EXPECT_EQ(sidebar->reloads, 2) << "posted elsewhere: nothing until the main queue runs";
  nova::drain_main_queue();
  EXPECT_EQ(sidebar->reloads, 3);
}

TEST_F(SidebarController, EveryRebuildEndsScrolledToTheTop) {
  // Twelve headers of 36 points take 432, already more than the sidebar's height of 400, so the
  // content must scroll whichever element is open.
  for (int i = 0; i < 12; ++i) {
    add_account("user" + std::to_string(i) + "@example.com", i, account_type::gmail, account_state::enabled,
                sidebar_folder_order());
  }
  start_sidebar(400);
  ASSERT_TRUE(accordion().oversize);
  auto& scroll = *accordion().scroll_view;
  scroll.set_scroll_origin(scroll_source::code, true, 0, 200);
  // Without this the final check could pass on a view that had never left the top.
  ASSERT_EQ(scroll.scroll_origin().y, 200);
  sidebar->reload_accordion();
  EXPECT_EQ(scroll.scroll_origin().y, 0);
  EXPECT_EQ(accordion().expanded_index, 0);
}

TEST_F(SidebarController, TheBackgroundIsClearInTheDarkAndAlmostWhiteInTheLight) {
  seed();
  start_sidebar();
  const auto light = sidebar->my_host_layer->background_color();
  // The channels are floating point, so they are compared with a tiny tolerance, while the alpha
  // must be exactly 1.
  EXPECT_NEAR(light.red, 0.98, 1e-9);
  EXPECT_NEAR(light.green, 0.98, 1e-9);
  EXPECT_NEAR(light.blue, 0.98, 1e-9);
  EXPECT_EQ(light.alpha, 1);
  // Setting the host's flag is not relied on to repaint anything; the explicit update that follows
  // reads the new state and clears the background.
  host->dark = true;
  sidebar->update_dark_mode();
  EXPECT_EQ(sidebar->my_host_layer->background_color(), nova::layer::Rgba::clear());
}

}  // namespace

// One account's element of the sidebar over the store: its rows and their order, the monitor
// bringing a folder in, clicks on rows and headers, following selections made elsewhere, the
// context menu and its resync, opening with and without the unfolding animation, and an account
// without mail. Clicks go through the sidebar's event routing at points of its layer tree.
#include "SidebarFixture.h"

#include "Core/Errors/VLMErrorEnums.h"

#include <giomm/init.h>
#include <giomm/menumodel.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/variant.h>

using namespace nova::test;

namespace {

// Click points and expected frames are computed from these two heights. With the open element's
// top at 36, its first row spans 72 to 96 and has its centre at 84.
constexpr double element_header = 36;
constexpr double element_row = 24;

// Notes the account manager's events by kind.
class SelectionRecorder : public VLMAccountManagerEventProtocol {
 public:
  // One entry is added per event, in order of arrival, so the size tells how many selections took
  // place and not just which kind came last.
  std::vector<account_manager_change> kinds;
  void account_manager_did_change(const VLMAccountRef&, const VLMFolderRef&, const VLMThreadRefs&,
                                  account_manager_change kind, bool) override {
    kinds.push_back(kind);
  }
};

// Drives a whole sidebar through its event routing and reads the results from three places: the
// manager's selected folder, the recorder's events and the highlighted rows.
class AccountElement : public SidebarFixture {
 protected:
  // The menus and their actions are Gio objects.
  static void SetUpTestSuite() { Gio::init(); }
  // The seeded store with A's Inbox selected, the sidebar open on A.
  void start_on_a() {
    // The order matters: the Inbox is selected before the sidebar starts, so the sidebar opens on
    // A, and the recorder joins last, so its list is empty when a test makes its first click.
    seed();
    manager->select_folder(folder_of(a, folder_type::inbox), false);
    start_sidebar();
    finish_animations();
    manager->multi_delegate.add(recorder);
  }
  // The event carries the fake host as its view and a point in the sidebar's coordinates. Only a
  // right mouse down gets the secondary button; the other kinds used here are primary.
  OVLEvent event_at(OVLEventKind kind, double x, double y) {
    OVLEvent event;
    event.view = host.get();
    event.kind = kind;
    event.button = kind == OVLEventKind::right_mouse_down ? OVLMouseButton::secondary : OVLMouseButton::primary;
    event.point = {x, y};
    event.click_count = 1;
    return event;
  }
  // Sends a press and a release at the same point, then drains the main queue so that work the
  // click has posted there is done before the test looks.
  void click(double x, double y) {
    sidebar->handle_event(event_at(OVLEventKind::left_mouse_down, x, y));
    sidebar->handle_event(event_at(OVLEventKind::left_mouse_up, x, y));
    nova::drain_main_queue();
  }
  // The centre of a header or a row of the open element laid out as `element_index`.
  double header_y(std::size_t element_index) { return element(element_index)->view()->frame().min_y() + element_header / 2; }
  // Row 2 has its centre 36 + 24 × 2 + 12 = 96 below the element's top. The row number is not
  // checked against the list, so a large one gives a point below the last row.
  double row_y(std::size_t element_index, int r) {
    return element(element_index)->view()->frame().min_y() + element_header + element_row * r + element_row / 2;
  }
  // Returns a null pointer where the sidebar offers no menu, which differs from a menu without
  // items; the menu test relies on both.
  std::shared_ptr<Gio::MenuModel> menu_at(double y) {
    return sidebar->menu_for_event(event_at(OVLEventKind::right_mouse_down, 100, y));
  }

  std::shared_ptr<SelectionRecorder> recorder = std::make_shared<SelectionRecorder>();
};

// The position in this list is the row number used by the clicks and highlights below: Inbox is 0,
// Starred 1, Sent 2 and Trash 5. The labels close the list, sorted by path.
const std::vector<std::string> a_rows = {"Inbox",   "Starred",  "Sent",    "Draft",  "Spam",       "Trash",
                                         "Unread",  "Important", "All Mail", "Personal", "Updates", "Social",
                                         "Promotions", "Forums", "Alpha",   "Alpha/Sub", "Zeta"};

TEST_F(AccountElement, ListsTheVisibleFoldersByTypeThenPathAndTakesInAFolderMadeVisible) {
  seed();
  // Beta is in the store before the sidebar starts, yet must be absent from the first list. Only
  // the change of its visible flag brings it in later.
  const VLMFolderRef hidden = stack->perform_sync([&](nova::data::Transaction& t) {
    return VLMFolderRef(make_folder(t, a.in(t), folder_type::generic, std::string("Beta"), 0));
  });
  manager->select_folder(folder_of(a, folder_type::inbox), false);
  start_sidebar();
  finish_animations();
  auto& shown = *element(1);
  EXPECT_EQ(row_names(shown), a_rows);
  EXPECT_EQ(shown.table_view->row_height, element_row);

  stack->perform_sync([&](nova::data::Transaction& t) { hidden.in(t).set_folder_visible(1); });
  // The store change reaches the table through the main queue. Until it is drained the old rows
  // are still shown.
  nova::drain_main_queue();
  bool animating = false;
  // One animated row layer is enough, since which of the layers move is not part of this check.
  for (const auto& layer : shown.table_view->row_views) animating = animating || layer->has_animations();
  EXPECT_TRUE(animating) << "the new row comes in with the table's row animation";
  finish_animations();
  auto with_beta = a_rows;
  // Zeta is at index 16 of the 17 names, so Beta lands after Alpha/Sub at 15 and pushes Zeta to
  // 17.
  with_beta.insert(with_beta.begin() + 16, "Beta");
  EXPECT_EQ(row_names(shown), with_beta);
  EXPECT_EQ(highlighted(shown), (std::vector<std::int64_t>{0})) << "Inbox stays highlighted";
}

TEST_F(AccountElement, ARowClickSelectsItsFolderOnceAndTheSelectedRowNothing) {
  start_on_a();
  click(100, row_y(1, 2));
  EXPECT_EQ(recorder->kinds, (std::vector<account_manager_change>{account_manager_change::folder}));
  EXPECT_EQ(manager->my_selected_folder.id(), folder_of(a, folder_type::sent).id());
  EXPECT_EQ(highlighted(*element(1)), (std::vector<std::int64_t>{2}));

  click(100, row_y(1, 2));
  EXPECT_EQ(recorder->kinds.size(), 1u) << "the selected row again";
  // The 17 rows end 36 + 17 × 24 = 444 below the element's top, while this point is at 36 + 720 +
  // 12 = 768.
  click(100, row_y(1, 30));
  EXPECT_EQ(recorder->kinds.size(), 1u) << "below the rows";
  EXPECT_EQ(highlighted(*element(1)), (std::vector<std::int64_t>{2}));
}

TEST_F(AccountElement, HeaderClicksSelectAnotherAccountsInboxAndOpenItsElement) {
  start_on_a();
  click(100, header_y(1));
  EXPECT_TRUE(recorder->kinds.empty()) << "the header of the account that owns the selection";

  // Elements follow the account order: 0 is the unified account, 1 is A and 2 is B. A click on B's
  // header must give a single folder event, with the open element moving along with the selection.
  click(100, header_y(2));
  EXPECT_EQ(recorder->kinds, (std::vector<account_manager_change>{account_manager_change::folder}));
  EXPECT_EQ(manager->my_selected_folder.id(), folder_of(b, folder_type::inbox).id());
  EXPECT_EQ(accordion().expanded_index, 2);
  EXPECT_TRUE(expanded(2));
  EXPECT_FALSE(expanded(1));
  finish_animations();
  EXPECT_EQ(highlighted(*element(2)), (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(highlighted(*element(1)).empty());
  EXPECT_EQ(row_names(*element(2)), (std::vector<std::string>{"Inbox", "Sent"}));
}

TEST_F(AccountElement, ASelectionMadeElsewhereMovesTheHighlightWithoutSelectingAgain) {
  start_on_a();
  // This goes to the manager directly and not through a click. If the sidebar answered the change
  // by selecting the folder itself, the recorder would hold a second event.
  manager->select_folder(folder_of(a, folder_type::trash), false);
  EXPECT_EQ(recorder->kinds.size(), 1u) << "only the selection itself";
  EXPECT_EQ(highlighted(*element(1)), (std::vector<std::int64_t>{5}));
  EXPECT_TRUE(expanded(1));

  manager->select_folder(folder_of(unified, folder_type::starred), false);
  EXPECT_EQ(recorder->kinds.size(), 2u);
  EXPECT_TRUE(highlighted(*element(1)).empty()) << "another account's folder";
  EXPECT_TRUE(expanded(0));
  finish_animations();
  EXPECT_EQ(highlighted(*element(0)), (std::vector<std::int64_t>{1}));
}

TEST_F(AccountElement, TheMenuOffersResyncExceptOnTheUnifiedAccountAndNothingBelowTheRows) {
  start_on_a();
  auto menu = menu_at(row_y(1, 2));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->get_n_items(), 1);
  const Glib::VariantBase label = menu->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "Resync Folder");
  const Glib::VariantBase action = menu->get_item_attribute(0, Gio::MenuModel::Attribute::ACTION, Glib::VARIANT_TYPE_STRING);
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get(), "sidebar.resync_folder");
  // The type string "x" is GVariant's 64-bit integer. An attribute that is absent or of another
  // type comes back as an empty variant, which the next line rules out before the target is used.
  const Glib::VariantBase target = menu->get_item_attribute(0, Gio::MenuModel::Attribute::TARGET, Glib::VariantType("x"));
  ASSERT_TRUE(target.gobj());
  EXPECT_TRUE(recorder->kinds.empty()) << "a menu selects nothing";

  EXPECT_FALSE(menu_at(row_y(1, 40))) << "below the rows";

  manager->select_folder(folder_of(unified, folder_type::inbox), false);
  finish_animations();
  // The unified account's rows do give a menu, but one with no items, whereas the point below A's
  // rows gave none at all.
  auto unified_menu = menu_at(row_y(0, 0));
  ASSERT_TRUE(unified_menu);
  EXPECT_EQ(unified_menu->get_n_items(), 0);

  // "Resync Folder" on Sent, with the refresh cycle stopped (none is installed on the manager).
  sidebar->menu_actions()->activate_action("resync_folder", target);
  // The target was taken from the menu while A was open, and the unified Inbox has been selected
  // since. The request must still name A's Sent, so the action works from its target and not from
  // the current selection.
  ASSERT_EQ(cycle.requests.size(), 1u);
  const auto& request = *cycle.requests.front();
  EXPECT_EQ(request.folder.id(), folder_of(a, folder_type::sent).id());
  EXPECT_TRUE(request.resync);
  EXPECT_FALSE(request.load_more);
  EXPECT_FALSE(request.folder_type);
  EXPECT_FALSE(request.search_info);

  // Completing the held request with an error plays a failed resync, which must leave a log line
  // with the action's name and the error's text.
  cycle.completions.front()(VLMError(data_error::missing_folder));
  EXPECT_NE(log.text().find("resync_folder " + VLMError(data_error::missing_folder).text()), std::string::npos);

  // The id -7 belongs to no listed folder, so the action must end without adding a request to the
  // one already recorded.
  sidebar->menu_actions()->activate_action("resync_folder", Glib::Variant<gint64>::create(-7));
  EXPECT_EQ(cycle.requests.size(), 1u) << "a folder no element lists";
}

TEST_F(AccountElement, OpeningAnimatedUnfoldsTheRowsFromTheFirstAndAResizeRelaysThemAtOnce) {
  start_on_a();
  auto& opened = *element(2);
  opened.set_expanded(false, true, 0, 72, sidebar_width, 400, 0.3);
  auto rows = rows_of(opened);
  ASSERT_EQ(rows.size(), 2u);
  // The drawn values are what is on screen during the animation; the plain ones are the model,
  // already at its final place. At the first frame both rows are drawn at y 12, while their models
  // are at 12 and 36.
  frame_after(0);
  for (const auto& layer : rows) {
    EXPECT_TRUE(layer->has_animation("folder_animation_group"));
    EXPECT_DOUBLE_EQ(layer->drawn_position().y, element_row / 2) << "on row 0";
    EXPECT_DOUBLE_EQ(layer->drawn_opacity(), 0);
    EXPECT_DOUBLE_EQ(layer->position().y, element_row * (layer->row() + 0.5)) << "model at the end";
  }
  frame_after(0.15);
  // Half of the 0.3 second animation has passed, so a linear fade stands near 0.5. The position is
  // only held between 12 and 36, which leaves its timing curve open.
  EXPECT_NEAR(rows[1]->drawn_opacity(), 0.5, 0.05) << "fading in linearly";
  EXPECT_GT(rows[1]->drawn_position().y, element_row / 2);
  EXPECT_LT(rows[1]->drawn_position().y, element_row * 1.5);
  // In total 0.15 + 0.2 = 0.35 seconds have passed, more than the 0.3 of the animation, so the
  // group must be gone and the drawn values must equal the model.
  frame_after(0.2);
  for (const auto& layer : rows) {
    EXPECT_FALSE(layer->has_animation("folder_animation_group"));
    EXPECT_DOUBLE_EQ(layer->drawn_position().y, element_row * (layer->row() + 0.5));
    EXPECT_DOUBLE_EQ(layer->drawn_opacity(), 1);
  }

  // A window resize: the accordion lays out again at once.
  accordion().set_frame({0, 0, sidebar_width, 900});
  auto& open_a = *element(1);
  // All three headers stay visible, so the open table gets what they leave: 900 − 3 × 36 = 792.
  EXPECT_EQ(open_a.table_view->frame(), (nova::layer::Rect{0, element_header, sidebar_width, 900 - 3 * element_header}));
  for (const auto& layer : open_a.table_view->row_views) {
    EXPECT_FALSE(layer->has_animation("folder_animation_group"));
    EXPECT_EQ(layer->opacity(), 1);
  }
  EXPECT_EQ(highlighted(open_a), (std::vector<std::int64_t>{0}));
}

TEST_F(AccountElement, AnAccountWithoutMailIsUnknownAndNamesItsListWithAnEmptyText) {
  // A missing mail is shown as "Unknown" in the header and the updater's name, but the updater's
  // identifier stays empty instead of taking that word.
  const struct Case {
    std::optional<std::string> mail;
    std::string header;
    std::string updater;
    std::string identifier;
  } cases[] = {
      {std::nullopt, "Unknown", "Unknown", ""},
      {"a@example.com", "a@example.com", "a@example.com", "a@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const VLMAccountRef account = add_account(c.mail, 1, account_type::gmail, account_state::enabled, {folder_type::inbox});
    // The element is made directly from the account, with no sidebar around it. The account has
    // just an Inbox, hence the single folder its monitor counts.
    auto shown = OVLAccountFoldersWrapperController::make(account, services());
    EXPECT_EQ(shown->header()->account_label()->text_layer->text(), c.header);
    EXPECT_TRUE(shown->header()->account_image_view()->hidden()) << "no picture";
    ASSERT_TRUE(shown->monitor_updater());
    EXPECT_EQ(shown->monitor_updater()->name, c.updater);
    EXPECT_EQ(shown->monitor_updater_guid(), c.identifier);
    EXPECT_EQ(shown->monitor()->count(), 1u);
  }
}

}  // namespace

// The table's selection through clicks, keys and code, one case per row of the table below: the
// rows selected and the anchor afterwards, what the delegate heard, and whether a key was
// handled. Every case also checks that the placed layers show the selection.
#include "TableRig.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Rows = std::set<std::int64_t>;
using Heard = std::vector<std::string>;

// Clicks are aimed with this height, so the tables here must be made with the same one.
constexpr double row_height = 30;

// The helpers are public because the lambdas in the case table, which are not members, call them.
class TableSelectionTest : public nova::test::TableRig {
 public:
  // A press on the row (its middle), or at a content y; the table sits at the host's origin.
  bool click_row(std::int64_t row, std::uint32_t modifiers = 0) {
    // Aims at the middle of the row, well away from its neighbours: row 5 gives 5 * 30 + 15 = 165.
    return click_at(static_cast<double>(row) * row_height + row_height / 2, modifiers);
  }
  // The cases also use this for a press below the rows: ten rows end at 300, so 400 hits none of
  // them. It returns true whatever the table did, so that clicks can be chained with && and fit
  // the handled field.
  bool click_at(double content_y, std::uint32_t modifiers = 0) {
    OVLEvent event;
    event.kind = OVLEventKind::left_mouse_down;
    event.button = OVLMouseButton::primary;
    // The event carries a point in the view, so the scroll offset is taken off the content
    // position. At offset 900 a content y of 915 becomes 15.
    event.point = {100, content_y - offset()};
    event.modifiers = modifiers;
    event.click_count = 1;
    table->mouse_down(event);
    return true;
  }
  // Static, so that a case can build an event without sending it to the table.
  static OVLEvent key_event(std::uint32_t key, std::uint32_t modifiers = 0, std::string characters = {}) {
    OVLEvent event;
    event.kind = OVLEventKind::key_down;
    event.key_value = key;
    event.modifiers = modifiers;
    event.characters = std::move(characters);
    return event;
  }
  // Passes on the table's own answer, which is what the handled field is compared with.
  bool key(std::uint32_t key, std::uint32_t modifiers = 0, std::string characters = {}) {
    return table->key_down(key_event(key, modifiers, std::move(characters)));
  }
};

// A case names only what differs from the defaults: ten rows, multiple and empty selections
// allowed, nothing refused or selected. Designated initialisers must follow the order of these
// fields, so a new field has to be placed with the existing cases in mind.
struct SelectionCase {
  const char* name;
  std::int64_t rows = 10;
  bool multiple = true;
  bool empty = true;
  Rows refused{};
  Rows before{};
  // Loaded into lastx_selected_row, the row from which Shift-clicks and arrow keys start. It is 0
  // when nothing is selected, the same value as for row 0.
  std::int64_t anchor = 0;
  // What the user does; the answer is whether the last key was handled (clicks answer true).
  std::function<bool(TableSelectionTest&)> act{};
  Rows after{};
  std::int64_t anchor_after = 0;
  // The delegate's reports in order. In a change report the first number is the row and the second
  // is 1 for selected or 0 for deselected. Row -1 stands for the selection as a whole.
  Heard heard{};
  bool handled = true;
  // An extra check for a single case, run after the common ones while its table is still in place.
  std::function<void(TableSelectionTest&)> also = nullptr;
};

constexpr auto shift = ovl_modifier_shift;
constexpr auto command = ovl_modifier_command;
constexpr auto option = ovl_modifier_option;

// Plain clicks, Command-clicks that add a row and arrow keys move the anchor, while a Shift-click
// leaves it where it was. That is why a second Shift-click replaces the range: from anchor 3, row
// 8 gives 3 to 8 and row 1 then gives 1 to 3. A range reports only the clicked row, although
// several layers change.
const SelectionCase cases[] = {
    {.name = "a click on a selected row changes nothing",
     .multiple = false, .before = {2, 5}, .anchor = 5,
     .act = [](auto& t) { return t.click_row(5); },
     .after = {2, 5}, .anchor_after = 5, .heard = {"press 5"}},
    {.name = "a click on another row selects only it, silently for the others",
     .multiple = false, .before = {2, 5}, .anchor = 5,
     .act = [](auto& t) { return t.click_row(7); },
     .after = {7}, .anchor_after = 7, .heard = {"press 7", "change 7 1 1"}},
    {.name = "Shift-click selects the range from the anchor, which stays",
     .before = {3}, .anchor = 3,
     .act = [](auto& t) { return t.click_row(8, shift); },
     .after = {3, 4, 5, 6, 7, 8}, .anchor_after = 3, .heard = {"press 8", "change 8 1 1"}},
    {.name = "a second Shift-click above the anchor replaces the range",
     .before = {3}, .anchor = 3,
     .act = [](auto& t) { return t.click_row(8, shift) && t.click_row(1, shift); },
     .after = {1, 2, 3}, .anchor_after = 3,
     .heard = {"press 8", "change 8 1 1", "press 1", "change 1 1 1"}},
    {.name = "Shift-click with nothing selected selects the row",
     .act = [](auto& t) { return t.click_row(4, shift); },
     .after = {4}, .anchor_after = 4, .heard = {"press 4", "change 4 1 1"}},
    {.name = "Command-click on the anchor deselects it; the anchor becomes the highest row left",
     .before = {2, 5, 7}, .anchor = 5,
     .act = [](auto& t) { return t.click_row(5, command); },
     .after = {2, 7}, .anchor_after = 7, .heard = {"press 5", "change 5 0 1"}},
    {.name = "Command-click on a row adds it",
     .before = {2}, .anchor = 2,
     .act = [](auto& t) { return t.click_row(6, command); },
     .after = {2, 6}, .anchor_after = 6, .heard = {"press 6", "change 6 1 1"}},
    {.name = "Shift+Down twice grows the selection down",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) { return t.key(GDK_KEY_Down, shift) && t.key(GDK_KEY_Down, shift); },
     .after = {4, 5, 6}, .anchor_after = 6, .heard = {"press 5", "change 5 1 1", "press 6", "change 6 1 1"}},
    {.name = "then Shift+Up drops the last row",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) {
       // After two steps down the selection is 4 to 6 with the anchor at 6. Up presses row 5 but
       // deselects row 6, so the two reports name different rows. The && stops at the first key
       // that is not handled.
       return t.key(GDK_KEY_Down, shift) && t.key(GDK_KEY_Down, shift) && t.key(GDK_KEY_Up, shift);
     },
     .after = {4, 5}, .anchor_after = 5,
     .heard = {"press 5", "change 5 1 1", "press 6", "change 6 1 1", "press 5", "change 6 0 1"}},
    {.name = "Shift+Down on a selection grown upward drops its top row",
     .before = {4, 5, 6}, .anchor = 4,
     .act = [](auto& t) { return t.key(GDK_KEY_Down, shift); },
     .after = {5, 6}, .anchor_after = 5, .heard = {"press 5", "change 4 0 1"}},
    {.name = "Down on the last row presses it again",
     .before = {9}, .anchor = 9,
     .act = [](auto& t) { return t.key(GDK_KEY_Down); },
     .after = {9}, .anchor_after = 9, .heard = {"press 9"}},
    {.name = "K and J move like Down and Up",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) { return t.key(GDK_KEY_k) && t.key(GDK_KEY_k) && t.key(GDK_KEY_j); },
     .after = {5}, .anchor_after = 5,
     .heard = {"press 5", "change 5 1 1", "press 6", "change 6 1 1", "press 5", "change 5 1 1"}},
    {.name = "a click below the rows deselects each row, then the whole selection",
     .before = {2, 5}, .anchor = 5,
     .act = [](auto& t) { return t.click_at(400); },
     .after = {}, .anchor_after = 0, .heard = {"change 2 0 0", "change 5 0 0", "change -1 0 0"}},
    {.name = "a click below the rows does nothing without empty selections",
     .empty = false, .before = {2, 5}, .anchor = 5,
     .act = [](auto& t) { return t.click_at(400); },
     .after = {2, 5}, .anchor_after = 5, .heard = {}},
    {.name = "an Option-click does nothing",
     .before = {1}, .anchor = 1,
     .act = [](auto& t) { return t.click_row(3, option); },
     .after = {1}, .anchor_after = 1, .heard = {}},
    {.name = "Shift+J is not handled",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) { return t.key(GDK_KEY_J, shift, "J"); },
     .after = {4}, .anchor_after = 4, .heard = {}, .handled = false},
    {.name = "Shift+Down is handled",
     .multiple = false, .before = {4}, .anchor = 4,
     .act = [](auto& t) { return t.key(GDK_KEY_Down, shift); },
     .after = {5}, .anchor_after = 5, .heard = {"press 5", "change 5 1 1"}},
    {.name = "Command-A without multiple selection is handled and selects nothing",
     .multiple = false,
     .act = [](auto& t) { return t.key(GDK_KEY_a, command, "a"); },
     .after = {}, .anchor_after = 0, .heard = {}},
    {.name = "Command-A selects every row the delegate allows",
     .rows = 5, .refused = {2}, .before = {1}, .anchor = 1,
     .act = [](auto& t) { return t.key(GDK_KEY_a, command, "a"); },
     .after = {0, 1, 3, 4}, .anchor_after = 4, .heard = {"all 0,1,2,3,4"}},
    {.name = "a refused row is neither selected by a range nor deselected by a click",
     .refused = {2, 5}, .before = {1}, .anchor = 1,
     .act = [](auto& t) { return t.click_row(4, shift) && t.click_row(8); },
     .after = {8}, .anchor_after = 8, .heard = {"press 4", "change 4 1 1", "press 8", "change 8 1 1"}},
    {.name = "a selection by code uses the host's current event",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) {
       // With no event passed in, the table takes the host's current one. The Shift in it is what
       // makes row 5 join row 4 instead of replacing it.
       const OVLEvent shift_down = TableSelectionTest::key_event(GDK_KEY_Down, shift);
       t.event_host->current = &shift_down;
       t.table->select_with_event(5, nullptr, 1);
       // Reset before the lambda returns, because current points to a local event.
       t.event_host->current = nullptr;
       return true;
     },
     .after = {4, 5}, .anchor_after = 5, .heard = {"press 5", "change 5 1 1"}},
    {.name = "rows outside the table are ignored",
     .before = {4}, .anchor = 4,
     .act = [](auto& t) {
       // Ten rows are numbered 0 to 9, so 10 is the first number past the end and -1 the last
       // before the start. Neither may reach the delegate as a press.
       t.table->select_with_event(10, nullptr, 0);
       t.table->select_with_event(-1, nullptr, 0);
       return true;
     },
     .after = {4}, .anchor_after = 4, .heard = {}},
    {.name = "Up above the visible rows brings the new row in at the bottom edge",
     .rows = 100, .multiple = false, .before = {30}, .anchor = 30,
     .act = [](auto& t) {
       // At offset 900 row 30 is the topmost visible row, so Up leads to a row just outside the
       // view. Row 29 ends at 900, and 900 - 600 gives the offset of 300 that the extra check
       // expects.
       t.scroll_to(900);
       return t.key(GDK_KEY_Up);
     },
     .after = {29}, .anchor_after = 29, .heard = {"press 29", "change 29 1 1"},
     .also = [](auto& t) { EXPECT_EQ(t.table->scroll_view->scroller->bounds().origin.y, 29 * 30 - (600 - 30)); }},
};

TEST_F(TableSelectionTest, EachCaseEndsWithItsSelectionAnchorAndReports) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a table of its own, so neither a scroll offset nor layers carry over from the
    // case before.
    make_table(380, 600, row_height, c.rows);
    table->allow_multiple_selection = c.multiple;
    table->allow_empty_selection = c.empty;
    table->reload_data();
    // Written straight into the fields, after the reload because that clears the selection. This
    // way the delegate hears nothing and cannot refuse a row. The bounds and the layers' flags do
    // not follow by themselves, so the next lines bring them into line.
    table->selected_rows = c.before;
    table->lastx_selected_row = c.anchor;
    table->update_selection_bounds();
    for (const auto& view : table->row_views) view->set_selected(c.before.contains(view->row()));
    delegate->refused = c.refused;
    // Drops the reload's layout report, so that heard starts empty for the user's action.
    delegate->heard.clear();

    EXPECT_EQ(c.act(*this), c.handled);

    EXPECT_EQ(table->selected_rows, c.after);
    EXPECT_EQ(table->lastx_selected_row, c.anchor_after);
    // An empty selection has 0 for both bounds, the same as a selection of row 0 alone. Only
    // selected_rows tells the two apart.
    EXPECT_EQ(table->min_selected_row, c.after.empty() ? 0 : *c.after.begin());
    EXPECT_EQ(table->max_selected_row, c.after.empty() ? 0 : *c.after.rbegin());
    EXPECT_EQ(delegate->heard, c.heard);
    // Goes through every layer the table holds, so a row that was deselected without a report must
    // still have its layer updated.
    for (const auto& view : table->row_views) {
      EXPECT_EQ(view->selected, c.after.contains(view->row())) << "layer of row " << view->row();
    }
    if (c.also) c.also(*this);
    // Takes the finished table out of the root layer before the next one is made. The void() gives
    // both branches of the conditional the same type.
    root->sublayers().empty() ? void() : table->remove_from_superlayer();
    // A new delegate also discards the refused rows and the reports of this case.
    delegate = std::make_shared<nova::test::VectorTableDelegate>();
  }
}

TEST_F(TableSelectionTest, PageHomeAndEndKeysScrollWithoutSelecting) {
  make_table(380, 600, row_height, 100);
  table->reload_data();
  table->set_row_selected(3, true, false, true, false);
  // Read straight after each key, with no frame run in between, so the keys have to scroll at once
  // and not by animation.
  const auto at = [&] { return table->scroll_view->scroller->bounds().origin.y; };
  // A page is the view's height of 600. The rows take 100 * 30 = 3000, so End stops at 3000 - 600
  // = 2400, and a page up from there gives 1800.
  EXPECT_TRUE(key(GDK_KEY_Page_Down));
  EXPECT_EQ(at(), 600);
  // Shift held with End must not extend the selection: row 3 is still the only one selected at the
  // end.
  EXPECT_TRUE(key(GDK_KEY_End, shift));
  EXPECT_EQ(at(), 2400);
  EXPECT_TRUE(key(GDK_KEY_Page_Up));
  EXPECT_EQ(at(), 1800);
  EXPECT_TRUE(key(GDK_KEY_Home));
  EXPECT_EQ(at(), 0);
  // A key with no meaning for the table is reported as not handled.
  EXPECT_FALSE(key(GDK_KEY_x));
  EXPECT_EQ(table->selected_rows, Rows{3});
}

TEST_F(TableSelectionTest, RightClicksAndMenusGoToTheDelegateForRowsOnly) {
  struct Menus : nova::test::VectorTableDelegate {
    std::vector<std::int64_t> right_clicked;
    std::vector<std::int64_t> asked;
    void did_right_click_row(OVLTableView&, std::int64_t row, const OVLEvent&) override {
      right_clicked.push_back(row);
    }
    std::shared_ptr<Gio::MenuModel> menu_for_row(OVLTableView&, std::int64_t row, const OVLEvent&) override {
      asked.push_back(row);
      // No menu is offered: the test is only about which rows the delegate is asked for.
      return nullptr;
    }
  };
  auto menus = std::make_shared<Menus>();
  // The delegate is exchanged before the table is made, so that the table works with this one.
  delegate = menus;
  make_table(380, 600, row_height, 10);
  table->reload_data();
  OVLEvent event;
  // The list is not scrolled, so y = 75 is also the content position, and 75 / 30 puts it in row
  // 2.
  event.point = {50, 75};
  table->right_mouse_up(event);
  table->menu_for_event(event);
  // Ten rows end at 300, so this point lies below them. Neither call may reach the delegate, which
  // leaves row 2 as the single entry in both lists.
  event.point = {50, 400};
  table->right_mouse_up(event);
  table->menu_for_event(event);
  EXPECT_EQ(menus->right_clicked, std::vector<std::int64_t>{2});
  EXPECT_EQ(menus->asked, std::vector<std::int64_t>{2});
  // A right click does not select the row it falls on.
  EXPECT_TRUE(table->selected_rows.empty());
}

}  // namespace

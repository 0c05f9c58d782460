// The outline: the tree built depth first from its delegate, clicks that collapse and expand
// nodes (rows below moving, the nodes' rows vanishing and coming back from the delegate), trees
// of three levels, and an outline without a delegate.
#include "TableRig.h"

#include "Toolkit/Table/OVLOutlineRowView.h"
#include "Toolkit/Table/OVLOutlineView.h"
#include "support/LogCapture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nova::test {
namespace {

// A tree of named nodes: the top level under "", children by name.
class NamedTreeDelegate : public OVLOutlineViewProtocol {
 public:
  // A name without an entry is a leaf. The key "" stands for the root, because name_of turns an
  // object that holds no string into "".
  std::map<std::string, std::vector<std::string>> children;
  std::set<std::string> collapsable;
  // The rows asked of row_view_for_row, in order.
  std::vector<std::int64_t> rows_asked;
  std::vector<std::string> selections;

  // get yields a null pointer when the object is not a string. The root is such an object, so its
  // "" leads number_of_children and child_at_index to the top level.
  static std::string name_of(const VLMValue& object) {
    const auto* name = object.get<std::string>();
    return name ? *name : "";
  }
  std::int64_t number_of_children(OVLOutlineView&, const VLMValue& object) override {
    auto found = children.find(name_of(object));
    return found == children.end() ? 0 : static_cast<std::int64_t>(found->second.size());
  }
  // Both at calls throw on an unlisted parent or an index past its children, so a request beyond
  // what number_of_children answered fails loudly instead of yielding an empty node.
  VLMValue child_at_index(OVLOutlineView&, std::int64_t index, const VLMValue& parent) override {
    return children.at(name_of(parent)).at(static_cast<std::size_t>(index));
  }
  bool is_collapsable(OVLOutlineView&, const VLMValue& object) override {
    return collapsable.contains(name_of(object));
  }
  // Notes the row before anything else, then fills a layer from get_unused_row with the name of
  // the node at that row. visible_nodes must already hold the new order when the outline asks, or
  // the layer gets the wrong name or at throws.
  std::shared_ptr<OVLRowView> row_view_for_row(OVLOutlineView& outline, std::int64_t row) override {
    rows_asked.push_back(row);
    auto view = outline.get_unused_row(row);
    view->set_object(name_of(outline.visible_nodes.at(static_cast<std::size_t>(row))->object));
    return view;
  }
  void did_change_selection(OVLOutlineView&, std::int64_t row, bool selected, bool) override {
    selections.push_back(std::to_string(row) + (selected ? " on" : " off"));
  }
};

class OutlineViewTest : public LayerRig {
 protected:
  // A (A1, A2) and B (B1); A and B collapsable.
  void two_level_tree() {
    tree->children = {{"", {"A", "B"}}, {"A", {"A1", "A2"}}, {"B", {"B1"}}};
    tree->collapsable = {"A", "B"};
  }
  // 400 × 300, rows of 30, loaded.
  void load() {
    // The delegate and the row height are set before reload_data, which builds the tree from the
    // delegate's answers. commit_built runs last, so that the tests start from settled layers and
    // see only the changes they cause.
    outline = OVLView::make<OVLOutlineView>();
    outline->row_height = 30;
    outline->set_frame({0, 0, 400, 300});
    outline->outline_delegatex = tree;
    root->add_sublayer(outline);
    outline->reload_data();
    commit_built();
  }
  // A click in the middle of the row, then the layout that follows it.
  void click(std::int64_t row) {
    OVLEvent event;
    event.kind = OVLEventKind::left_mouse_down;
    // Rows are 30 high, so row 3 is hit at y = 30 × 3 + 15 = 105. The row counts from the top of
    // the unscrolled outline, among the nodes visible before the click.
    event.point = {200, 30.0 * static_cast<double>(row) + 15};
    outline->mouse_down(event);
    nova::drain_main_queue();
  }
  std::vector<std::string> visible() const {
    std::vector<std::string> names;
    for (const auto& node : outline->visible_nodes) names.push_back(NamedTreeDelegate::name_of(node->object));
    return names;
  }
  // Looks a layer up by its present row number, so the same call can give another layer after a
  // collapse. Tests that follow one layer must keep the pointer from before the click. Null when
  // no layer has the row.
  std::shared_ptr<OVLRowView> shown(std::int64_t row) const {
    for (const auto& view : outline->row_views) {
      if (view->row() == row) return view;
    }
    return nullptr;
  }
  static std::string object_of(const OVLRowView& view) {
    // The pointer form of any_cast gives null instead of throwing, so a layer without a string
    // object reads as "" and fails the name comparison.
    const auto* name = std::any_cast<std::string>(&view.object);
    return name ? *name : "";
  }
  // Every visible node has exactly one shown layer, at its row's height and showing its object,
  // and no other layer is shown.
  void expect_rows_match_nodes() const {
    const auto names = visible();
    EXPECT_EQ(outline->number_of_rows, static_cast<std::int64_t>(names.size()));
    std::map<std::int64_t, int> layers_per_row;
    for (const auto& view : outline->row_views) {
      // Layers of collapsed rows stay in row_views with row -1 and opacity 0, waiting for reuse,
      // so they are not counted as shown.
      if (view->row() < 0 || view->opacity() == 0) continue;
      ++layers_per_row[view->row()];
      // Guards the index into names on the next line. A fatal assertion here leaves only this
      // helper, and the calling test goes on.
      ASSERT_LT(view->row(), static_cast<std::int64_t>(names.size())) << "a layer past the last row";
      EXPECT_EQ(object_of(*view), names[static_cast<std::size_t>(view->row())]) << "row " << view->row();
      // A layer's position is its centre: row 2 must lie at 30 × 2 + 15 = 75.
      EXPECT_DOUBLE_EQ(view->position().y, 30.0 * static_cast<double>(view->row()) + 15);
    }
    // The first loop sees only rows that have a layer. This one finds rows without any, for which
    // the map lookup gives 0, and rows with two.
    for (std::int64_t row = 0; row < static_cast<std::int64_t>(names.size()); ++row) {
      EXPECT_EQ(layers_per_row[row], 1) << "row " << row;
    }
  }

  std::shared_ptr<NamedTreeDelegate> tree = std::make_shared<NamedTreeDelegate>();
  std::shared_ptr<OVLOutlineView> outline;
};

TEST_F(OutlineViewTest, AReloadListsTheWholeTreeDepthFirstWithItsDepths) {
  two_level_tree();
  load();
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A2", "B", "B1"}));
  std::vector<std::int64_t> indents;
  for (const auto& node : outline->visible_nodes) indents.push_back(node->indent);
  // Top-level nodes have indent 1 and their children 2, in the same order as the names above: A,
  // A1, A2, B, B1.
  EXPECT_EQ(indents, (std::vector<std::int64_t>{1, 2, 2, 1, 2}));
  // The root is not among the full nodes: the five are the named ones.
  EXPECT_EQ(outline->full_nodes.size(), 5u);
  EXPECT_EQ(outline->number_of_rows, 5);
  EXPECT_TRUE(outline->visible_nodes[0]->collapsable);
  EXPECT_FALSE(outline->visible_nodes[1]->collapsable);
  // The link to the parent is weak, hence the lock. The comparison is by pointer, so the parent
  // must be the very node in the visible list.
  EXPECT_EQ(outline->visible_nodes[1]->parent.lock(), outline->visible_nodes[0]);
  EXPECT_EQ(outline->visible_nodes[1]->description(), "OVLTreeItem A1");
  EXPECT_EQ(outline->root->description(), "OVLTreeItem nil");
  expect_rows_match_nodes();
  for (const auto& view : outline->row_views) {
    EXPECT_NE(std::dynamic_pointer_cast<OVLOutlineRowView>(view), nullptr);
    EXPECT_EQ(view->cell_view, nullptr);
    EXPECT_EQ(view->action_view, nullptr);
  }
}

TEST_F(OutlineViewTest, AClickCollapsesANodeAndASecondOneBringsItsChildrenBackFromTheDelegate) {
  two_level_tree();
  load();
  // Taken before the click, since the checks below ask what becomes of these very layers once
  // their row numbers have changed.
  auto a1 = shown(1), a2 = shown(2), b = shown(3), b1 = shown(4);
  click(0);
  EXPECT_EQ(outline->selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_EQ(tree->selections, (std::vector<std::string>{"0 on"}));
  EXPECT_FALSE(outline->visible_nodes[0]->expanded);
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "B", "B1"}));
  EXPECT_EQ(outline->number_of_rows, 3);
  // Three rows of 30 are left: A, B and B1.
  EXPECT_DOUBLE_EQ(outline->table_height, 90);
  for (const auto& gone : {a1, a2}) {
    EXPECT_EQ(gone->row(), -1);
    EXPECT_EQ(gone->opacity(), 0);
  }
  EXPECT_EQ(b->row(), 1);
  EXPECT_EQ(b1->row(), 2);
  EXPECT_DOUBLE_EQ(b->position().y, 45);
  EXPECT_FALSE(b->has_animations()) << "a collapse does not animate";
  expect_rows_match_nodes();

  // Forgets the requests of the first load, so that the list below holds only what the expansion
  // asks for.
  tree->rows_asked.clear();
  click(0);
  EXPECT_TRUE(outline->visible_nodes[0]->expanded);
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A2", "B", "B1"}));
  EXPECT_EQ(b->row(), 3);
  EXPECT_EQ(b1->row(), 4);
  // Only the two rows that come back are asked of the delegate. B and B1 keep their layers, which
  // move from rows 1 and 2 to 3 and 4.
  EXPECT_EQ(tree->rows_asked, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(outline->number_of_rows, 5);
  expect_rows_match_nodes();
  EXPECT_EQ(outline->row_views.size(), 5u) << "the hidden layers were reused";
}

TEST_F(OutlineViewTest, ANodeThatCannotCollapseOnlySelectsAndOneWithoutChildrenOnlyFlipsItsFlag) {
  two_level_tree();
  // C is collapsable but has no entry of its own in children, so a click flips its expanded flag
  // while no row goes or comes. It is listed last, at row 5.
  tree->children[""].push_back("C");
  tree->collapsable.insert("C");
  load();
  // A1 is not in the collapsable set, so the click selects it and leaves its expanded flag true.
  click(1);  // A1
  EXPECT_EQ(outline->selected_rows, (std::set<std::int64_t>{1}));
  EXPECT_TRUE(outline->visible_nodes[1]->expanded);
  EXPECT_EQ(visible().size(), 6u);

  click(5);  // C
  EXPECT_FALSE(outline->visible_nodes[5]->expanded);
  EXPECT_EQ(visible().size(), 6u);
  click(5);
  EXPECT_TRUE(outline->visible_nodes[5]->expanded);
  EXPECT_EQ(outline->number_of_rows, 6);
  expect_rows_match_nodes();
}

TEST_F(OutlineViewTest, InATreeOfThreeLevelsTheRowsFollowTheVisibleNodesAfterEveryClick) {
  tree->children = {{"", {"A", "B"}}, {"A", {"A1", "A2"}}, {"A1", {"A1a", "A1b"}}, {"B", {"B1"}}};
  tree->collapsable = {"A", "A1", "B"};
  load();
  // The row to click, counted among the nodes the previous step left visible, and the names
  // expected afterwards. The steps build on one another and cannot be reordered: row 3 is B only
  // because A, A1 and A2 stand above it by then.
  struct Step {
    std::int64_t row;
    std::vector<std::string> shown;
  };
  const Step steps[] = {
      // A collapses with its expanded child A1: the grandchildren go too.
      {0, {"A", "B", "B1"}},
      {0, {"A", "A1", "A1a", "A1b", "A2", "B", "B1"}},
      {1, {"A", "A1", "A2", "B", "B1"}},
      {0, {"A", "B", "B1"}},
      // A1 stays collapsed: A brings back only A1 and A2.
      {0, {"A", "A1", "A2", "B", "B1"}},
      {3, {"A", "A1", "A2", "B"}},
      {1, {"A", "A1", "A1a", "A1b", "A2", "B"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("click on row " + std::to_string(step.row));
    click(step.row);
    EXPECT_EQ(visible(), step.shown);
    expect_rows_match_nodes();
  }
}

TEST_F(OutlineViewTest, WithoutADelegateAReloadKeepsTheTreeAndShowsPlainRowsThatLaterLayoutsReuse) {
  two_level_tree();
  load();
  // The delegate goes away by dropping the fixture's pointer, without touching outline_delegatex,
  // so this test relies on the outline not owning its delegate.
  tree.reset();
  outline->reload_data();
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A2", "B", "B1"}));
  EXPECT_EQ(outline->number_of_rows, 5);
  // Two more layouts, with the first argument both ways, must find the layers already there. Five
  // layers with five different rows afterwards mean that none was added, doubled or hidden.
  outline->layout_rows(false, false);
  outline->layout_rows(true, false);
  std::set<std::int64_t> rows;
  for (const auto& view : outline->row_views) rows.insert(view->row());
  EXPECT_EQ(outline->row_views.size(), 5u);
  EXPECT_EQ(rows, (std::set<std::int64_t>{0, 1, 2, 3, 4}));

  click(0);  // collapsable from the kept tree, and selectable without a delegate
  EXPECT_EQ(outline->selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_EQ(outline->number_of_rows, 3);
  click(0);
  EXPECT_EQ(outline->number_of_rows, 5);
  rows.clear();
  for (const auto& view : outline->row_views) {
    // The collapse and expansion may leave hidden layers with row -1, so only layers with a row
    // are collected here, unlike above.
    if (view->row() >= 0) rows.insert(view->row());
  }
  EXPECT_EQ(rows, (std::set<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(OutlineViewTest, AClickWritesItsNodeAndAnExpandItsRowAsVerboseLogLines) {
  two_level_tree();
  load();
  LogCapture log;
  // Standard output is captured as well, to show that the lines reach the log and not the console.
  // The capture ends at GetCapturedStdout, after both clicks.
  testing::internal::CaptureStdout();
  click(0);
  click(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const auto text = log.text();
  // The first click collapses A and the second expands it. The node line names the item clicked,
  // the expand line the row, which is 0.
  EXPECT_NE(text.find("ttx OVLTreeItem A"), std::string::npos) << text;
  EXPECT_NE(text.find("expand_internal 0"), std::string::npos) << text;
}

}  // namespace
}  // namespace nova::test

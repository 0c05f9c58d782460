/*
 * Checks the geometry, scrolling and callbacks of an accordion in which one group is open at a
 * time. The test elements supply a header button and a table and record what the accordion asks of
 * them, without any layout of their own, so the frames compared here come from the accordion.
 * make() hands the elements over through the delegate, reloads and commits; a test then opens
 * groups and runs the animation to its end before it reads final frames. A header is 36 high, and
 * the remaining numbers follow from that, the row height and the view's height.
 */
#include "Toolkit/Layer/OVLAccordionView.h"
#include "Toolkit/Layer/OVLViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "Toolkit/Table/OVLTableView.h"
#include "support/LayerRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tables get their height from this: 5 rows make 150 and 10 rows make 300.
constexpr double row_height = 30;

class AccordionRows : public OVLTableViewProtocol {
 public:
  explicit AccordionRows(std::int64_t rows) : rows(rows) {}
  std::int64_t rows;
  std::int64_t number_of_rows(OVLTableView&) override { return rows; }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    return table.get_unused_row(row);
  }
};

// The arguments of one set_expanded call. The third one, unnamed there, is not kept.
struct ExpandCall {
  bool upward = false;
  bool animated = false;
  double y = 0;
  double width = 0;
  double height = 0;
  double duration = 0;
};

// A group with a header, a table of `rows` rows, and a record of what the accordion asked.
class AccordionTestElement : public OVLViewController, public OVLAccordionElementProtocol {
 public:
  AccordionTestElement(int number, std::int64_t rows) : number(number), rows(std::make_shared<AccordionRows>(rows)) {
    button = OVLView::make<OVLView>();
    table_view = OVLView::make<OVLTableView>();
    table_view->row_height = row_height;
    // Here this-> is needed: plain rows would be the constructor's integer parameter, which hides
    // the member of the same name.
    table_view->table_delegatex = this->rows;
  }
  int number;
  std::shared_ptr<AccordionRows> rows;
  std::vector<ExpandCall> expanded;
  int selections = 0;

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& root) override {
    root->add_sub_view(button);
    root->add_sub_view(table_view);
  }
  std::shared_ptr<OVLViewControllerView> accordion_root() override { return view(); }
  void set_expanded(bool upward, bool animated, double, double y, double width, double height,
                    double duration) override {
    // Records the request and changes nothing, so a test can compare what was asked with the
    // frames the accordion set itself.
    expanded.push_back({upward, animated, y, width, height, duration});
  }
  void select_current_folder() override { ++selections; }
  std::string description() const override { return "AccordionTestElement " + std::to_string(number); }
};

class AccordionElements : public OVLAccordionViewProtocol {
 public:
  std::vector<std::shared_ptr<AccordionTestElement>> elements;
  int chosen = -1;
  std::vector<std::shared_ptr<OVLAccordionElementProtocol>> accordion_elements() override {
    return {elements.begin(), elements.end()};
  }
  bool accordion_should_expand(OVLAccordionElementProtocol& element) override {
    // The element has two base classes, so its protocol part may lie at another address than the
    // object itself. The cast makes both sides pointers to the protocol part. With chosen at -1 no
    // element is picked.
    return chosen >= 0 && &element == static_cast<OVLAccordionElementProtocol*>(elements[chosen].get());
  }
};

class AccordionViewTest : public nova::test::LayerRig {
 protected:
  // Sets up a 300 wide accordion, with chosen as the index of the group to open first or -1 for
  // none. The delegate must be set before reload_elements(), which asks it for the elements.
  void make(int groups, double height, std::int64_t rows_per_group = 5, int chosen = -1) {
    for (int i = 0; i < groups; ++i) elements->elements.push_back(std::make_shared<AccordionTestElement>(i, rows_per_group));
    elements->chosen = chosen;
    accordion->nsview = host;
    accordion->set_frame({0, 0, 300, height});
    root->add_sublayer(accordion);
    accordion->accordion_delegatex = elements;
    accordion->reload_elements();
    commit_built();
  }
  nova::layer::Rect frame_of(int group) { return elements->elements[group]->view()->frame(); }
  AccordionTestElement& element(int group) { return *elements->elements[group]; }
  // Lets the open animation run to its end.
  void finish_animation() { frame_after(0.5); }

  std::shared_ptr<OVLAccordionView> accordion = OVLView::make<OVLAccordionView>();
  std::shared_ptr<AccordionElements> elements = std::make_shared<AccordionElements>();
};

TEST_F(AccordionViewTest, ThreeGroupsFitAndTheOpenOneFillsWhatTheHeadersLeave) {
  make(3, 500);
  EXPECT_FALSE(accordion->oversize);
  EXPECT_EQ(accordion->expanded_index, 0) << "no element chosen: the first opens";
  EXPECT_EQ(accordion->scroll_view->name(), "accordion_scroll_view");

  accordion->expand_element(element(1));
  EXPECT_TRUE(element(1).view()->has_animation("expand_group"));
  finish_animation();
  // Two closed headers take 72 of the 500, so the open group gets 428, although its header and
  // five rows need just 186. The third group then starts at 36 + 428 = 464.
  EXPECT_EQ(frame_of(0), (nova::layer::Rect{0, 0, 300, 36}));
  EXPECT_EQ(frame_of(1), (nova::layer::Rect{0, 36, 300, 428}));
  EXPECT_EQ(frame_of(2), (nova::layer::Rect{0, 464, 300, 36}));
  // The content is exactly as high as the view, which leaves nothing to scroll.
  EXPECT_EQ(accordion->scroll_view->content_size.height, 500);
  ASSERT_FALSE(element(1).expanded.empty());
  const ExpandCall& call = element(1).expanded.back();
  EXPECT_TRUE(call.animated);
  EXPECT_EQ(call.y, 36);
  EXPECT_EQ(call.width, 300);
  EXPECT_EQ(call.height, 428);
  EXPECT_DOUBLE_EQ(call.duration, 0.3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(accordion->element_wrappers[i]->expanded_accorddion, i == 1) << i;
    // The count stays at 1 for the groups that were opened as well: opening does not select again.
    EXPECT_EQ(element(i).selections, 1) << "selected once when attached";
    EXPECT_EQ(element(i).button->frame().height(), 36);
    EXPECT_EQ(element(i).wrapper_delegatex.lock(), accordion->element_wrappers[i]);
    // The accordion has several bases too, so it is cast to the event protocol before the
    // addresses are compared.
    EXPECT_EQ(element(i).event_delegatex.lock().get(), static_cast<OVLAccordionElementEventProtocol*>(accordion.get()));
  }
  EXPECT_EQ(accordion->element_wrappers[1]->description(), "OVLAccordionElementWrapper AccordionTestElement 1");
}

TEST_F(AccordionViewTest, TenGroupsAreOversizeAndOpeningScrollsTheHeaderToTheTop) {
  make(10, 500, 10);  // each table 300 high
  // Ten headers take 360 of the 500 and leave 140, too little for a table of 300. The open group
  // keeps its full 36 + 300 = 336 here, and the content grows to 660 and scrolls.
  EXPECT_TRUE(accordion->oversize);
  finish_animation();
  EXPECT_EQ(frame_of(0), (nova::layer::Rect{0, 0, 300, 336}));
  EXPECT_EQ(accordion->scroll_view->content_size.height, 336 + 9 * 36);
  EXPECT_EQ(frame_of(9), (nova::layer::Rect{0, 336 + 8 * 36, 300, 36}));

  accordion->expand_element(element(3));
  finish_animation();
  EXPECT_EQ(frame_of(2), (nova::layer::Rect{0, 72, 300, 36}));
  // Three closed headers put its top at 108, and the next group follows at 108 + 336 = 444.
  EXPECT_EQ(frame_of(3), (nova::layer::Rect{0, 108, 300, 336}));
  EXPECT_EQ(frame_of(4), (nova::layer::Rect{0, 444, 300, 36}));
  // The content can scroll by at most 660 - 500 = 160, so 108 is within reach.
  EXPECT_EQ(accordion->scroll_view->scroll_origin().y, 108) << "its header at the top";
  EXPECT_EQ(element(3).expanded.back().height, 336);

  // The last header cannot reach the top: the content (660) ends 160 below the view's top.
  accordion->expand_element(element(9));
  finish_animation();
  // Nine closed headers put it at 324, beyond the scroll limit of 160, so the view stops at 160
  // and the header stays 164 below the top.
  EXPECT_EQ(frame_of(9), (nova::layer::Rect{0, 324, 300, 336}));
  EXPECT_EQ(accordion->scroll_view->scroll_origin().y, 160);
}

TEST_F(AccordionViewTest, TheChosenElementOpensFirst) {
  make(3, 500, 5, 2);
  EXPECT_EQ(accordion->expanded_index, 2);
  EXPECT_TRUE(accordion->element_wrappers[2]->expanded_accorddion);
}

TEST_F(AccordionViewTest, ReopeningTheOpenGroupDoesNothingUnlessImmediately) {
  make(3, 500);
  finish_animation();
  const auto calls = element(0).expanded.size();
  // Group 0 is already open, so this call must not reach the element. With the second argument
  // true, as below, the group is laid out again, and without animation although the third argument
  // is true in both calls.
  accordion->manage_expand(0, false, true);
  EXPECT_EQ(element(0).expanded.size(), calls);
  accordion->manage_expand(0, true, true);
  ASSERT_EQ(element(0).expanded.size(), calls + 1);
  EXPECT_FALSE(element(0).expanded.back().animated);
}

TEST_F(AccordionViewTest, AResizeRelaysOutEveryGroupAtOnceKeepingTheOpenOne) {
  make(3, 500);
  accordion->expand_element(element(1));
  finish_animation();
  accordion->set_frame({0, 0, 300, 400});
  commit_built();
  // A resize must not start an animation; the frames below are final without letting time pass.
  EXPECT_FALSE(element(1).view()->has_animation("expand_group"));
  EXPECT_EQ(frame_of(0), (nova::layer::Rect{0, 0, 300, 36}));
  // The open group takes up the whole loss of height: 400 - 72 = 328, and the last header moves to
  // 364.
  EXPECT_EQ(frame_of(1), (nova::layer::Rect{0, 36, 300, 328}));
  EXPECT_EQ(frame_of(2), (nova::layer::Rect{0, 364, 300, 36}));
  EXPECT_EQ(accordion->expanded_index, 1);
  EXPECT_FALSE(element(1).expanded.back().animated);
}

TEST_F(AccordionViewTest, OpeningBelowPassesUpwardFalseAndAboveTrue) {
  make(3, 500);
  accordion->expand_element(element(2));
  // The request is recorded during expand_element() itself, so the animation need not finish. The
  // direction is relative to the group open before: from 0 to 2 gives false, from 2 back to 1
  // gives true.
  EXPECT_FALSE(element(2).expanded.back().upward);
  accordion->expand_element(element(1));
  EXPECT_TRUE(element(1).expanded.back().upward);
}

TEST_F(AccordionViewTest, OutOfRangeIndexesAndUnknownElementsAreLoggedAndIgnored) {
  nova::test::LogCapture log;
  make(3, 500);
  accordion->manage_expand(5, false, true);
  // This element was not among those the delegate returned, so the accordion has no wrapper for
  // it. Neither bad call may change the open group, which stays 0.
  AccordionTestElement stranger(7, 1);
  accordion->expand_element(stranger);
  EXPECT_EQ(accordion->expanded_index, 0);
  const std::string text = log.text();
  EXPECT_NE(text.find("manage_expand accordion out of index 5 elements 3"), std::string::npos) << text;
  EXPECT_NE(text.find("cannt find wrapper for AccordionTestElement 7"), std::string::npos) << text;
}

TEST_F(AccordionViewTest, WithoutADelegateItStaysEmptyAndAReloadDetachesTheOldGroups) {
  make(2, 500);
  // Holding the old view keeps it alive past the reload, so that its detachment can be checked.
  auto old_root = element(0).view();
  accordion->accordion_delegatex.reset();
  accordion->reload_elements();
  EXPECT_TRUE(accordion->element_wrappers.empty());
  // With no groups the index is -1, not 0, which would name a first group.
  EXPECT_EQ(accordion->expanded_index, -1);
  EXPECT_EQ(old_root->superlayer(), nullptr);
  // Leaving the layer tree is not enough: the old view must also lose its link to the host view.
  EXPECT_TRUE(old_root->nsview.expired());
}

}  // namespace

// The layer a sideways drag uncovers behind a thread list row: the idle and armed looks of both
// sides, the side switch when the drag reverses, the labels without actions, and the end of a
// swipe in either appearance.
#include "List/MessageList/OVLMessageTableRowActionView.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

#include <gtest/gtest.h>

namespace nova::test {
namespace {

constexpr nova::layer::Rgba archive_green{0, 0.6, 0.2, 1};
constexpr nova::layer::Rgba trash_red{0.9, 0.1, 0.1, 1};
constexpr nova::layer::Rgba band_grey{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

class RowActionView : public ::testing::Test {
 protected:
  void SetUp() override {
    view->set_frame({0, 0, 380, 100});
    view->setup_row();
  }
  static std::shared_ptr<VLMOVLTableSwipeActions> archive_and_trash() {
    auto actions = std::make_shared<VLMOVLTableSwipeActions>();
    actions->swipe_action_info_toward_left = std::make_shared<VLMOVLTableSwipeActionInfo>(
        VLMOVLTableSwipeActionInfo{"Archive it", archive_green, "action_archive"});
    actions->swipe_action_info_toward_right = std::make_shared<VLMOVLTableSwipeActionInfo>(
        VLMOVLTableSwipeActionInfo{"Bin it", trash_red, "action_trash"});
    return actions;
  }
  std::shared_ptr<OVLMessageTableRowActionView> view = OVLView::make<OVLMessageTableRowActionView>();
};

TEST_F(RowActionView, IdleShowsGreyBandsAndPicturesArmedTheActionsColourAndName) {
  view->set_swipe_actions(archive_and_trash());
  EXPECT_EQ(view->sfondo_view()->opacity(), 1);
  EXPECT_EQ(view->action_label_right()->text_layer->text(), "Archive it");
  EXPECT_EQ(view->action_label_left()->text_layer->text(), "Bin it");

  const struct {
    bool armed;
    bool toward_left;
    nova::layer::Rgba right_band, left_band;
    double labels, pictures;
  } steps[] = {
      {false, true, band_grey, band_grey, 0, 0.8},
      {true, true, archive_green, trash_red, 1, 0},
      {true, false, archive_green, trash_red, 1, 0},  // reversed past the start: the other side at once
      {false, false, band_grey, band_grey, 0, 0.8},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.armed) + std::to_string(s.toward_left));
    view->swipe_moved(s.armed, s.toward_left);
    EXPECT_EQ(view->action_bg_right()->hidden(), !s.toward_left);
    EXPECT_EQ(view->action_label_right()->hidden(), !s.toward_left);
    EXPECT_EQ(view->action_bg_left()->hidden(), s.toward_left);
    EXPECT_EQ(view->action_label_left()->hidden(), s.toward_left);
    EXPECT_EQ(view->action_bg_right()->background_color(), s.right_band);
    EXPECT_EQ(view->action_bg_left()->background_color(), s.left_band);
    EXPECT_EQ(view->action_label_right()->opacity(), s.labels);
    EXPECT_EQ(view->action_label_left()->opacity(), s.labels);
    EXPECT_DOUBLE_EQ(view->action_bg_right_image()->opacity(), s.pictures);
    EXPECT_DOUBLE_EQ(view->action_bg_left_image()->opacity(), s.pictures);
  }
}

TEST_F(RowActionView, WithoutActionsTheLabelsKeepTheirSetUpTextsAndTheBandsStayGrey) {
  view->set_swipe_actions(nullptr);
  view->swipe_moved(true, true);
  EXPECT_EQ(view->action_label_right()->text_layer->text(), "Archive");
  EXPECT_EQ(view->action_label_left()->text_layer->text(), "Trash");
  EXPECT_EQ(view->action_bg_right()->background_color(), band_grey);
  EXPECT_EQ(view->action_label_right()->opacity(), 1);
}

TEST_F(RowActionView, TheEndOfASwipeLeavesItTransparentWhereTheCellDoesNotCoverIt) {
  const struct {
    const char* name;
    bool dark;
    void (OVLMessageTableRowActionView::*end)();
    double opacity;
  } cases[] = {
      {"cancelled in dark", true, &OVLMessageTableRowActionView::swipe_cancelled, 0},
      {"cancelled in light", false, &OVLMessageTableRowActionView::swipe_cancelled, 1},
      {"reset", false, &OVLMessageTableRowActionView::reset_swipe, 0},
      {"back in place", false, &OVLMessageTableRowActionView::reset_position, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->dark_mode = c.dark;
    view->set_swipe_actions(archive_and_trash());
    view->swipe_moved(false, true);
    ((*view).*c.end)();
    EXPECT_EQ(view->sfondo_view()->opacity(), c.opacity);
  }
  view->swipe_completed(true);  // the row flies out; nothing changes here
}

}  // namespace
}  // namespace nova::test

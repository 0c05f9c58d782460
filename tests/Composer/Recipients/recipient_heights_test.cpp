// The heights of the header rows and of the block they make, and the expanded state a composer
// opens with.
#include "Composer/Recipients/VLMRecipientHeights.h"

#include <gtest/gtest.h>

namespace {

constexpr double pane_min = 34;
constexpr double pane_max = 70;

TEST(RecipientHeights, ARowGrowsWithItsContentUpToItsMaximum) {
  struct Case {
    double content, min, max, field, row;
  };
  const Case cases[] = {
      {10, 25, 60, 25, 25},            // the row's own defaults
      {10, pane_min, pane_max, 34, 34},  // inside the pane
      {200, 25, 60, 211, 60},
      {200, pane_min, pane_max, 211, 70},
      {0, pane_min, pane_max, 34, 34},  // no cell: the minimum
      {40, pane_min, pane_max, 51, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const VLMRowHeight height = vlm_row_height(c.content, c.min, c.max);
    EXPECT_EQ(height.field, c.field);
    EXPECT_EQ(height.row, c.row);
  }
}

TEST(RecipientHeights, TheBlockCountsTheGroupOnlyWhileExpanded) {
  VLMRecipientBlockHeights block(pane_min);
  block.set_expanded(false, pane_min);
  EXPECT_EQ(block.total(), 68);
  block.set_expanded(true, pane_min);
  EXPECT_EQ(block.total(), 170);

  block.set_expanded(false, pane_min);
  EXPECT_TRUE(block.row_height_changed(recipient_type::to, 70));
  EXPECT_EQ(block.total(), 104);
  // A cc row reporting while collapsed changes nothing.
  EXPECT_FALSE(block.row_height_changed(recipient_type::cc, 60));
  EXPECT_FALSE(block.row_height_changed(recipient_type::replyto, 60));
  EXPECT_FALSE(block.row_height_changed(recipient_type::date, 60));
  EXPECT_EQ(block.total(), 104);

  // Expanding gives the group its start height; its rows then report their own.
  block.set_expanded(true, pane_min);
  EXPECT_EQ(block.total(), 70 + 3 * 34 + 34);
  EXPECT_TRUE(block.row_height_changed(recipient_type::bcc, 51));
  EXPECT_EQ(block.total(), 70 + 34 + 51 + 34 + 34);
}

TEST(RecipientHeights, TheExpandedStateAComposerOpensWith) {
  struct Case {
    long long stored;
    bool copies;
    bool expanded;
  };
  const Case cases[] = {
      {1, false, true},   // the user's last choice was expanded
      {0, true, true},    // collapsed (or never chosen) but the message has cc or bcc
      {0, false, false},  // reply-to alone does not count, so it comes here as no copies
      {-1, true, false},
      {7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(vlm_initial_expanded(c.stored, c.copies), c.expanded);
  }
}

}  // namespace

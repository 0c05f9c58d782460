// The waiting sheet: its fixed size and its text.
#include "Composer/Send/VLMWaitingViewController.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

namespace {

// Builds the sheet twice without putting it in a window, once plain and once with a text of its
// own, and calls view() before reading the label and the progress bar.
TEST(WaitingSheetTest, ShowsWaitingUnlessGivenATextAndKeepsItsSize) {
  ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
  auto plain = std::make_shared<VLMWaitingViewController>();
  // The request has to be without effect: 10 by 10 goes in, 400 by 100 still comes out.
  plain->set_preferred_content_size(VLMSize{10, 10});
  EXPECT_EQ(plain->preferred_content_size()->width, 400);
  EXPECT_EQ(plain->preferred_content_size()->height, 100);
  plain->view();
  EXPECT_EQ(std::string(plain->label()->get_text()), "Waiting...");
  EXPECT_NE(plain->progress_bar(), nullptr);

  auto removing = std::make_shared<VLMWaitingViewController>();
  removing->text = "Removing...";
  removing->view();
  EXPECT_EQ(std::string(removing->label()->get_text()), "Removing...");
}

}  // namespace

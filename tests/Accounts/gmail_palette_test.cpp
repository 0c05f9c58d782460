/*
 * Checks the label palette: a new palette has neither list nor map, and load_colors() fills both
 * with the same ten entries. The list keeps the menu order, while the map finds an entry by its
 * hex string. Loading again replaces the entries with new ones of equal values. An entry's color()
 * returns the same object on repeated calls, and a light grey fallback when its hex string cannot
 * be read.
 */
#include "Accounts/Palette/VLMGmailPalette.h"

#include <gtest/gtest.h>

TEST(GmailPalette, LoadFillsTenEntriesInMenuOrderKeyedByHex) {
  VLMGmailPalette palette;
  EXPECT_FALSE(palette.my_gmail_label_colors);
  EXPECT_FALSE(palette.my_gmail_label_colors_map);
  palette.load_colors();
  ASSERT_TRUE(palette.my_gmail_label_colors);
  ASSERT_TRUE(palette.my_gmail_label_colors_map);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Black", "#000000"},  {"Gray", "#999999"},       {"Red", "#fb4c2f"},  {"Orange", "#ffad47"},
      {"Yellow", "#fad165"}, {"Green", "#16a766"},      {"Lime Green", "#43d692"}, {"Blue", "#4a86e8"},
      {"Purple", "#a479e2"}, {"Pink", "#f691b3"},
  };
  const auto& list = *palette.my_gmail_label_colors;
  ASSERT_EQ(list.size(), expected.size());
  // Ten keys for ten list entries also show that no two colours share a hex string.
  ASSERT_EQ(palette.my_gmail_label_colors_map->size(), 10u);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list[i]->name, expected[i].first);
    EXPECT_EQ(list[i]->hex, expected[i].second);
    EXPECT_EQ(palette.my_gmail_label_colors_map->at(list[i]->hex), list[i]);  // the same entry
    // hex_string() writes upper-case digits, so "#fb4c2f" comes back as "#FB4C2F"; both sides
    // therefore go through a colour before they are compared.
    EXPECT_EQ(list[i]->color().hex_string(), nova::Color::from_hex(expected[i].second, 1)->hex_string());
    EXPECT_EQ(list[i]->color().alpha, 1.0);
  }
}

TEST(GmailPalette, ReloadMakesNewEntriesOfTheSameValues) {
  VLMGmailPalette palette;
  palette.load_colors();
  auto first = palette.my_gmail_label_colors->front();
  palette.load_colors();
  EXPECT_NE(palette.my_gmail_label_colors->front(), first);
  EXPECT_EQ(palette.my_gmail_label_colors->front()->hex, first->hex);
  EXPECT_EQ(palette.my_gmail_label_colors_map->size(), 10u);
}

TEST(GmailLabelColor, ColourIsMadeOnceAndFallsBackToLightGrey) {
  VLMGmailLabelColor red("Red", "#fb4c2f");
  const nova::Color* once = &red.color();
  EXPECT_EQ(once, &red.color());
  EXPECT_EQ(red.color().hex_string(), "#FB4C2F");

  VLMGmailLabelColor broken("Broken", "#zz");
  EXPECT_EQ(broken.color(), VLMGmailLabelColor::fallback_color);
}

TEST(GmailPalette, SharedInstanceIsOne) { EXPECT_EQ(&VLMGmailPalette::shared(), &VLMGmailPalette::shared()); }

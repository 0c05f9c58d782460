/*
 * Holds the fixed swatch table and builds from it the palette's list and map, which share the same
 * entry objects.
 */
#include "Accounts/Palette/VLMGmailPalette.h"

VLMGmailPalette& VLMGmailPalette::shared() {
  static VLMGmailPalette* palette = new VLMGmailPalette();  // lives until the process ends
  return *palette;
}

const std::vector<VLMGmailPalette::Swatch>& VLMGmailPalette::swatches() {
  static const std::vector<Swatch> table = {
      {"Black", "#000000"},      {"Gray", "#999999"},  {"Red", "#fb4c2f"},    {"Orange", "#ffad47"},
      {"Yellow", "#fad165"},     {"Green", "#16a766"}, {"Lime Green", "#43d692"}, {"Blue", "#4a86e8"},
      {"Purple", "#a479e2"},     {"Pink", "#f691b3"},
  };
  return table;
}

void VLMGmailPalette::load_colors() {
  std::vector<Entry> entries;
  for (const Swatch& swatch : swatches()) entries.push_back(std::make_shared<VLMGmailLabelColor>(swatch.name, swatch.hex));
  std::map<std::string, Entry> by_hex;
  // emplace would keep the first entry if two swatches had the same hex.
  for (const Entry& entry : entries) by_hex.emplace(entry->hex, entry);
  // Assigned once both containers are complete; entries handed out earlier live on through their
  // shared pointers.
  my_gmail_label_colors_map = std::move(by_hex);
  my_gmail_label_colors = std::move(entries);
}

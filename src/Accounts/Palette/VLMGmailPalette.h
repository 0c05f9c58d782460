// The ten Gmail label colours offered for user labels, in menu order, and keyed by their hex
// value (a folder's stored colour text finds its entry). Main thread only.
#pragma once

#include "Accounts/Palette/VLMGmailLabelColor.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMGmailPalette {
 public:
  using Entry = std::shared_ptr<const VLMGmailLabelColor>;

  // The one palette, made once (thread-safe) with both fields absent.
  static VLMGmailPalette& shared();
  VLMGmailPalette() = default;

  std::optional<std::vector<Entry>> my_gmail_label_colors;
  std::optional<std::map<std::string, Entry>> my_gmail_label_colors_map;

  // Fills both fields with ten new entries (again on every call), the map keyed by `hex`.
  void load_colors();

  // Gmail's published label colours: (name, hex) in menu order.
  struct Swatch {
    const char* name;
    const char* hex;
  };
  static const std::vector<Swatch>& swatches();
};

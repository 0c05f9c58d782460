// One line of text: a text layer filling the label, in the 11-point system font, cut at the end,
// black in the light appearance and white in the dark one until its owner takes the colour over
// (custom_color; the owner then colours the text layer itself). Owners set the text layer's
// string, plain or attributed.
#pragma once

#include "Toolkit/Layer/OVLTextLayer.h"
#include "Toolkit/Layer/OVLView.h"

#include <memory>
#include <optional>
#include <string>

class OVLLabelView : public OVLView {
 public:
  // The owner colours the text; the label never changes the colour.
  bool custom_color = false;
  // The layer that draws the text; always the label's sublayer.
  std::shared_ptr<OVLTextLayer> text_layer = OVLTextLayer::create();

  // The base set-up, then setup_label.
  void setup_layer() override;
  // Names the text layer "OVLLabelView", makes it the sublayer with scale 2.0, the 11-point
  // system font and truncation at the end, then layout_text_layer.
  virtual void setup_label();
  // Constraints that keep the text layer covering the label.
  virtual void layout_text_layer();
  // White text when dark, black when light; nothing with custom_color.
  virtual void refresh_colors();
  // The plain text; none when the layer holds nothing or attributed text.
  virtual std::optional<std::string> text() const;

  // The host window's scale (2.0 without one) for the label and its text layer, the dark flag,
  // then refresh_colors.
  void update_backing() override;
  // The dark flag, then refresh_colors.
  void refresh_dark_mode() override;
};

// A layer that draws a text with Pango inside its bounds: plain text or attributed text (Pango
// markup, which carries its own fonts, colours and styles), a font (a Pango font description
// text such as "Sans, 11"; empty: the 11-point system sans), a colour, a horizontal alignment,
// and either one line cut at the end with an ellipsis or lines wrapped at word boundaries.
// Font sizes count layer points: an 11-point font is 11 points tall in the tree.
#pragma once

#include "Platform/Layer/Layer.h"

#include <string>

namespace nova::layer {

enum class TextAlignment { natural, left, right, center, justified };
enum class TextTruncation { none, end };
// What the layer's string holds.
enum class TextKind { none, plain, attributed };

class TextLayer : public Layer {
 public:
  static std::shared_ptr<TextLayer> create() { return std::make_shared<TextLayer>(); }

  TextKind text_kind() const { return text_kind_; }
  // The plain text, or the markup of attributed text; empty when the layer holds nothing.
  const std::string& text() const { return text_; }
  void set_text(std::string text);
  void set_attributed_text(std::string markup);
  // The layer holds no string any more.
  void clear_text();
  const std::string& font() const { return font_; }
  void set_font(std::string font_description);
  const Rgba& foreground_color() const { return foreground_color_; }  // opaque white by default
  void set_foreground_color(const Rgba& color);
  Rgba drawn_foreground_color() const;
  TextAlignment alignment() const { return alignment_; }
  void set_alignment(TextAlignment alignment);
  TextTruncation truncation() const { return truncation_; }
  void set_truncation(TextTruncation truncation);
  bool wrapped() const { return wrapped_; }
  void set_wrapped(bool wrapped);

 protected:
  std::optional<AnimationValue> model_value(std::string_view property) const override;

 private:
  void set_string(TextKind kind, std::string text);

  TextKind text_kind_ = TextKind::none;
  std::string text_;
  std::string font_;
  Rgba foreground_color_ = Rgba::white();
  TextAlignment alignment_ = TextAlignment::natural;
  TextTruncation truncation_ = TextTruncation::none;
  bool wrapped_ = false;
};

}  // namespace nova::layer

// A layer that draws a text with Pango inside its bounds: a font (a Pango font description
// text such as "Sans Bold 11"; empty: the host's default), a colour, a horizontal alignment, and
// either one line cut at the end with an ellipsis or lines wrapped at word boundaries.
#pragma once

#include "Platform/Layer/Layer.h"

#include <string>

namespace nova::layer {

enum class TextAlignment { natural, left, right, center, justified };
enum class TextTruncation { none, end };

class TextLayer : public Layer {
 public:
  static std::shared_ptr<TextLayer> create() { return std::make_shared<TextLayer>(); }

  const std::string& text() const { return text_; }
  void set_text(std::string text);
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
  std::string text_;
  std::string font_;
  Rgba foreground_color_ = Rgba::white();
  TextAlignment alignment_ = TextAlignment::natural;
  TextTruncation truncation_ = TextTruncation::none;
  bool wrapped_ = false;
};

}  // namespace nova::layer

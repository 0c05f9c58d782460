/*
 * Keeps a text layer's model values and passes each real change to the base layer, which takes it
 * into the open transaction. The string, font and line settings change without a drawn value to
 * animate from, while the foreground colour hands over its earlier drawn value and so can animate.
 */
#include "Platform/Layer/TextLayer.h"

#include "Platform/Layer/PropertyKeys.h"

namespace nova::layer {

// The kind is part of the value: plain "a" set again as markup "a" counts as a change, though the
// text is equal.
void TextLayer::set_string(TextKind kind, std::string text) {
  if (kind == text_kind_ && text == text_) return;
  text_kind_ = kind;
  text_ = std::move(text);
  did_change(keys::string, Change::drawn);
}

void TextLayer::set_text(std::string text) { set_string(TextKind::plain, std::move(text)); }
void TextLayer::set_attributed_text(std::string markup) { set_string(TextKind::attributed, std::move(markup)); }
void TextLayer::clear_text() { set_string(TextKind::none, {}); }
void TextLayer::set_font(std::string font_description) { set_plain(font_, std::move(font_description), keys::font); }
void TextLayer::set_foreground_color(const Rgba& color) {
  set_animated(foreground_color_, color, keys::foreground_color);
}
void TextLayer::set_alignment(TextAlignment alignment) { set_plain(alignment_, alignment, keys::alignment_mode); }
void TextLayer::set_truncation(TextTruncation truncation) { set_plain(truncation_, truncation, keys::truncation_mode); }
void TextLayer::set_wrapped(bool wrapped) { set_plain(wrapped_, wrapped, keys::wrapped); }

// Falls back to the model colour when the base gives no value or one of another type.
Rgba TextLayer::drawn_foreground_color() const {
  auto value = drawn_value(keys::foreground_color);
  const auto* color = value ? std::get_if<Rgba>(&*value) : nullptr;
  return color ? *color : foreground_color_;
}

std::optional<AnimationValue> TextLayer::model_value(std::string_view property) const {
  if (property == keys::foreground_color) return foreground_color_;
  return Layer::model_value(property);
}

}  // namespace nova::layer

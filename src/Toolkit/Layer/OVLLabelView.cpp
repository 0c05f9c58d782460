/*
 * Keeps one text layer covering the label and in step with its host. Set-up attaches and
 * constrains the text layer; afterwards update_backing and refresh_dark_mode store the dark flag
 * and pass it on through refresh_colors, which reads the flag rather than asking again.
 */
#include "Toolkit/Layer/OVLLabelView.h"

#include "Platform/Layer/Constraint.h"
#include "Platform/Layer/ConstraintLayoutManager.h"
#include "Platform/Layer/Host.h"

void OVLLabelView::setup_layer() {
  OVLView::setup_layer();
  setup_label();
}

void OVLLabelView::setup_label() {
  text_layer->set_name("OVLLabelView");
  text_layer->set_contents_scale(2.0);
  add_sublayer(text_layer);
  text_layer->set_font(OVLTextLayer::system_font());
  text_layer->set_truncation(nova::layer::TextTruncation::end);
  layout_text_layer();
}

void OVLLabelView::layout_text_layer() {
  using nova::layer::Constraint;
  using Attribute = nova::layer::ConstraintAttribute;
  // The label's manager is the one that places the text layer; a manager already set on either
  // layer is kept.
  if (!layout_manager()) set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  if (!text_layer->layout_manager())
    text_layer->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  // Four edges fix both position and size, so no width or height constraint is needed.
  for (Attribute edge : {Attribute::min_x, Attribute::max_x, Attribute::min_y, Attribute::max_y}) {
    text_layer->add_constraint(std::make_shared<Constraint>(edge, Constraint::superlayer_name, edge));
  }
}

void OVLLabelView::refresh_colors() {
  if (custom_color) return;
  text_layer->set_foreground_color(dark_mode ? nova::layer::Rgba::white() : nova::layer::Rgba::black());
}

std::optional<std::string> OVLLabelView::text() const {
  if (text_layer->text_kind() != nova::layer::TextKind::plain) return std::nullopt;
  return text_layer->text();
}

void OVLLabelView::update_backing() {
  auto host = nsview.lock();
  // Both a missing host and a host without a window scale end in the 2.0 below.
  auto scale = host ? host->window_scale() : std::nullopt;
  set_contents_scale(scale.value_or(2.0));
  dark_mode = is_dark_mode();
  text_layer->set_contents_scale(contents_scale());
  refresh_colors();
}

void OVLLabelView::refresh_dark_mode() {
  dark_mode = is_dark_mode();
  refresh_colors();
}

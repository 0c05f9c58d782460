// The host a layer host widget gives its tree: mapped while the widget is, its window's scale,
// the desktop's appearance, the widget's live resize, its window's current event; it passes the
// tree's redraws and animation starts to the widget. Main thread only.
#pragma once

#include "Platform/Layer/Host.h"

namespace nova::layer {

class LayerWidget;

class WidgetHost final : public Host {
 public:
  explicit WidgetHost(LayerWidget& widget) : widget_(&widget) {}

  LayerWidget* widget() const { return widget_; }
  // The widget is going: the host answers as one in no window from now on.
  void detach() { widget_ = nullptr; }

  bool is_mapped() const override;
  std::optional<double> window_scale() const override;
  bool dark_appearance() const override;
  bool in_live_resize() const override;
  void animations_started() override;
  void needs_display() override;
  const InputEvent* current_event() const override;

 private:
  LayerWidget* widget_;
};

}  // namespace nova::layer

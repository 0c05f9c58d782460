// The three panes of the main window side by side with fixed one-point dividers: each pane's
// width comes from vlm_main_pane_widths for the view's width, the view's minimum width is the
// panes' minimum, and nothing can be dragged. Main thread only.
#pragma once

#include "App/Main/VLMMainPaneWidths.h"

#include <gtkmm/widget.h>

#include <array>
#include <memory>

namespace Gtk {
class Separator;
}

class VLMMainSplitView : public Gtk::Widget {
 public:
  explicit VLMMainSplitView(VLMPaneLimits limits = {});
  ~VLMMainSplitView() override;

  // Places the widget in pane 0 (sidebar), 1 (list) or 2 (viewer), taking the place of the one
  // there (which is left to its owner).
  void set_pane(int index, Gtk::Widget& widget);
  Gtk::Widget* pane(int index) const { return panes_.at(index); }
  // Gives every pane back to its owner (before the owners end).
  void clear_panes();
  const VLMPaneLimits& limits() const { return limits_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  VLMPaneLimits limits_;
  std::array<Gtk::Widget*, 3> panes_{nullptr, nullptr, nullptr};
  std::array<std::unique_ptr<Gtk::Separator>, 2> dividers_;
};

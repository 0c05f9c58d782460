// What every layer of a table row shares: the row index it shows, its selection flag, the table
// it belongs to and the object it shows, and the hooks through which the table talks to a row.
// The base hooks do nothing except set_selected and set_object, which set the layer's own fields.
#pragma once

#include "Toolkit/Layer/OVLView.h"

#include <any>
#include <cstdint>
#include <memory>

class OVLTableView;
class VLMOVLTableSwipeActions;

class OVLBaseRowView : public OVLView {
 public:
  // The table row this layer shows; −1 marks a layer whose row was deleted.
  std::int64_t row() const { return row_; }
  virtual void set_row(std::int64_t row) { row_ = row; }

  // Shows the row as selected.
  bool selected = false;
  // The table the row belongs to (not owned).
  std::weak_ptr<OVLTableView> table;
  // The data item shown; empty for none.
  std::any object;

  virtual void set_selected(bool flag) { selected = flag; }
  // Once per layer, after its frame, row and table are set.
  virtual void setup_row() {}
  virtual void set_object(std::any value) { object = std::move(value); }
  // Undoes the horizontal offset a swipe left.
  virtual void reset_position() {}
  // Fills the layer from its object again.
  virtual void reload_content() {}
  virtual bool is_bulk_swipe(const OVLEvent&) { return false; }
  virtual void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>&) {}
  virtual void swipe_moved(bool /*armed*/, bool /*toward_left*/) {}
  virtual void swipe_completed(bool /*toward_left*/) {}
  virtual void swipe_cancelled() {}
  virtual void set_animating(bool) {}
  virtual void reset_swipe() {}

 private:
  std::int64_t row_ = 0;
};

/*
 * Stacks rows in a pane from top to bottom, remembering just the view placed last. A check-box row
 * is filled in first and then goes through add to place, like other rows, so the order of the
 * calls is the order on screen.
 */
#include "Preferences/Panes/VLMPrefPaneRows.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Preferences/Rows/VLMPrefLabelCheckBoxViewController.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

std::shared_ptr<VLMPrefLabelCheckBoxViewController> VLMPrefPaneRows::add_check_box(const char* label,
                                                                                   const char* title,
                                                                                   const char* key, double gap) {
  auto row = std::make_shared<VLMPrefLabelCheckBoxViewController>();
  // An empty label leaves label_text unset rather than looking up an empty text.
  if (*label) row->label_text = vlm_localized(label);
  row->button_text = vlm_localized(title);
  row->pref_key = key;
  return add(row, gap);
}

void VLMPrefPaneRows::place(const std::shared_ptr<VLMViewController>& row, double gap) {
  // The pane's view must be a VLMControllerView; the reference cast throws std::bad_cast
  // otherwise.
  auto& root = dynamic_cast<VLMControllerView&>(pane_.view());
  pane_.add_child(row);
  Gtk::Widget& row_view = row->view();
  root.add_subview(row_view);
  pin_left(row_view, 0);
  match_superview_width(row_view);
  pin_height(row_view, row_height);
  // With gaps 20, 5 and 5 the rows' tops lie at 20, 45 and 70, and the last one ends at 90.
  if (last_) {
    place_below(row_view, *last_, gap);
  } else {
    pin_top(row_view, gap);
  }
  last_ = &row_view;
}

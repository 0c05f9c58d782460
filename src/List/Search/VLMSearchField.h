// The toolbar's search field: an entry whose clear icon (shown while it holds text) cancels the
// search, and that takes the keyboard focus only from a primary-button press on it or once after
// force_accept_first_responder was set; keyboard navigation (Tab) never moves into it. Its
// delegate is told each time the focus comes into it. Main thread only.
#pragma once

#include "List/Search/VLMSearchFieldProtocol.h"

#include <gtkmm/entry.h>

#include <functional>
#include <memory>

class VLMSearchField : public Gtk::Entry {
 public:
  VLMSearchField();
  ~VLMSearchField() override;

  // Lets the field take the focus once without a press on it (cleared when it does).
  bool force_accept_first_responder = false;
  std::weak_ptr<VLMSearchFieldProtocol> search_field_delegatex;

  // Gives the field the focus when it may take it (see above); true when it has it.
  bool become_first_responder();
  // The field or its text has the focus.
  bool has_focus_within() const;
  // The caret after the last character.
  void move_caret_to_end();

  // The clear icon was pressed.
  std::function<void()> on_cancel;

 private:
  void update_cancel_icon();
  bool focused_ = false;
};

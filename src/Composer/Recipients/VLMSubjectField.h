// The subject's field: editable wrapping text of one paragraph (line breaks typed or pasted
// become blanks, Tab moves the focus on), no border or background, in the subject's font.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <string>

class VLMSubjectField : public Gtk::TextView {
 public:
  VLMSubjectField();

  std::string text() const;
  // Sets the text without reporting it as typed.
  void set_text(const std::string& text);
  // Each change the user makes, after it is applied.
  std::function<void()> on_changed;

 private:
  bool setting_ = false;
};

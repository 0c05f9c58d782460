// A recipient field of tokens: each finished address is a chip showing its token text, and the
// text being typed follows the last chip, the whole wrapping over as many lines as it needs.
// Return or the end of editing turns the typed text into chips (through the delegate, which
// saves typed addresses as contacts); Backspace at the start of the typed text turns the last
// chip back into text. Setting the objects writes the model through the delegate (once it is
// set). The caret counts a chip as one place. Main thread only.
#pragma once

#include "Composer/Recipients/VLMRecipientTokens.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace Gtk {
class FlowBox;
class Text;
}  // namespace Gtk

class VLMComposerTokenViewController;

class VLMRecipientTokenField : public Gtk::Box {
 public:
  VLMRecipientTokenField();
  ~VLMRecipientTokenField() override;

  std::weak_ptr<VLMComposerTokenViewController> token_delegatex;

  // The chips' addresses, then the typed text when there is any.
  VLMRecipientTokens objects() const;
  // Chips for the addresses, the texts as the typed text; then the delegate's write_recipients.
  void set_objects(const VLMRecipientTokens& objects);
  // The caret: chips before it count one each, characters of the typed text one each.
  std::size_t caret() const;
  // Turns the typed text into chips (the delegate decides what they are).
  void tokenize();
  // The last chip becomes typed text again, ahead of what is typed, the caret after it.
  bool edit_last_token();

  // The row's title ("To" …) as the name screen readers give the chips and the typed text.
  void set_title(const std::string& title);
  // The text being typed (the focus lives here).
  Gtk::Text& text();
  // The height the chips and text need at `width` (0 when there is nothing to lay out).
  double content_height(double width);
  bool editable() const { return editable_; }
  void set_editable(bool flag);

  // The user changed the typed text (typing, deleting, pasting), after the change.
  std::function<void()> on_user_changed;
  // The field's width changed.
  std::function<void()> on_width_changed;
  // Editing ended (the focus left the field).
  std::function<void()> on_editing_ended;

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  void rebuild(const std::vector<VLMComposerAddress>& addresses, const std::string& typed);
  Gtk::FlowBox* flow_;
  Gtk::Text* text_;
  std::vector<VLMComposerAddress> chips_;
  bool setting_ = false;
  bool editable_ = true;
  int last_width_ = -1;
};

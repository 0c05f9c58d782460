// What the sign-in window shows while the browser signs in: where to look, for which account,
// and the two ways on: open the page again, or cancel.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

class VLMBrowserSignInView : public Gtk::Box {
 public:
  VLMBrowserSignInView();

  // The address the sign-in suggests, if any.
  void set_account_hint(const std::optional<std::string>& mail);
  // Tells the user that no browser took the page (false) or clears that line (true).
  void set_browser_opened(bool opened);

  std::function<void()> on_open_again;
  std::function<void()> on_cancel;

  Gtk::Button& open_again_button() { return *open_again_; }
  Gtk::Button& cancel_button() { return *cancel_; }
  std::string message_text() const;
  std::string status_text() const;

  static constexpr const char* title_text = "Continue in your browser";

 private:
  Gtk::Label* message_ = nullptr;
  Gtk::Label* status_ = nullptr;
  Gtk::Button* open_again_ = nullptr;
  Gtk::Button* cancel_ = nullptr;
};

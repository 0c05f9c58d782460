/*
 * Lays out a centred column of title, message, status line and two buttons. It keeps no sign-in
 * state: the owner pushes in the account hint and whether a browser opened, and clicks go out
 * through the two callbacks.
 */
#include "Accounts/SignIn/VLMBrowserSignInView.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

VLMBrowserSignInView::VLMBrowserSignInView() : Gtk::Box(Gtk::Orientation::VERTICAL, 12) {
  set_valign(Gtk::Align::CENTER);
  set_halign(Gtk::Align::CENTER);
  set_margin(24);

  auto* title = Gtk::make_managed<Gtk::Label>();
  // title_text is parsed as markup here, so a "&" or "<" in it would need escaping.
  title->set_markup(std::string("<big><b>") + title_text + "</b></big>");
  append(*title);

  message_ = Gtk::make_managed<Gtk::Label>();
  message_->set_wrap(true);
  message_->set_max_width_chars(60);
  message_->set_justify(Gtk::Justification::CENTER);
  append(*message_);
  // Needs message_ to exist; gives the wording without an address until the owner sets one.
  set_account_hint(std::nullopt);

  status_ = Gtk::make_managed<Gtk::Label>();
  status_->set_wrap(true);
  status_->set_visible(false);
  append(*status_);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_halign(Gtk::Align::CENTER);
  open_again_ = Gtk::make_managed<Gtk::Button>("Open the page again");
  cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
  // The callback is read at click time, so the owner can set it after construction; an unset one
  // makes the click do nothing.
  open_again_->signal_clicked().connect([this] {
    if (on_open_again) on_open_again();
  });
  cancel_->signal_clicked().connect([this] {
    if (on_cancel) on_cancel();
  });
  buttons->append(*open_again_);
  buttons->append(*cancel_);
  append(*buttons);
}

void VLMBrowserSignInView::set_account_hint(const std::optional<std::string>& mail) {
  // Plain text: an address is never read as markup.
  message_->set_text(mail && !mail->empty()
                         ? "Sign in as " + *mail + " on the page that opened in your browser, then come back here."
                         : "Sign in with your Google account on the page that opened in your browser, then come back here.");
}

void VLMBrowserSignInView::set_browser_opened(bool opened) {
  status_->set_text(opened ? "" : "No browser opened the page. Set a default web browser, then open the page again.");
  // Hiding the line, and not just emptying it, also removes its spacing from the column.
  status_->set_visible(!opened);
}

std::string VLMBrowserSignInView::message_text() const { return message_->get_text(); }
std::string VLMBrowserSignInView::status_text() const { return status_->get_text(); }

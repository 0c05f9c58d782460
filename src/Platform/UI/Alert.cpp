#include "Platform/UI/Alert.h"

#include "Platform/UI/WindowDisposal.h"

#include <gtkmm/messagedialog.h>
#include <glibmm/main.h>

namespace nova::ui {

namespace {

Gtk::MessageType message_type(AlertStyle style) {
  switch (style) {
    case AlertStyle::info: return Gtk::MessageType::INFO;
    case AlertStyle::warning: return Gtk::MessageType::WARNING;
    case AlertStyle::error: return Gtk::MessageType::ERROR;
    case AlertStyle::question: return Gtk::MessageType::QUESTION;
  }
  return Gtk::MessageType::OTHER;
}

}  // namespace

void show_alert(const AlertContent& content, Gtk::Window* parent, AlertCompletion completion) {
  // GTK keeps the dialog; it is deleted once it has answered.
  auto* dialog = new Gtk::MessageDialog(content.message, false, message_type(content.style), Gtk::ButtonsType::NONE, true);
  if (parent) {
    dialog->set_transient_for(*parent);
    dialog->set_destroy_with_parent(true);
  }
  dialog->set_modal(true);
  if (!content.detail.empty()) dialog->set_secondary_text(content.detail);
  const std::vector<std::string> buttons = content.buttons.empty() ? std::vector<std::string>{"OK"} : content.buttons;
  for (std::size_t i = 0; i < buttons.size(); ++i) dialog->add_button(buttons[i], static_cast<int>(i));
  dialog->set_default_response(0);
  const int count = static_cast<int>(buttons.size());
  dialog->signal_response().connect([dialog, count, completion = std::move(completion)](int response) {
    dialog->hide();
    if (completion) completion(response >= 0 && response < count ? response : -1);
    Glib::signal_idle().connect_once([dialog] { delete_window(dialog); });
  });
  dialog->present();
}

}  // namespace nova::ui

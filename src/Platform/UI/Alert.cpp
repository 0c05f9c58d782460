#include "Platform/UI/Alert.h"

#include "Platform/UI/WindowDisposal.h"

#include <gtkmm/messagedialog.h>
#include <glibmm/main.h>

#include <mutex>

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

std::mutex g_responder_mutex;
AlertResponder g_responder;

}  // namespace

void set_alert_responder(AlertResponder responder) {
  std::lock_guard lock(g_responder_mutex);
  g_responder = std::move(responder);
}

void show_alert(const AlertContent& content, Gtk::Window* parent, AlertCompletion completion) {
  AlertResponder responder;
  {
    std::lock_guard lock(g_responder_mutex);
    responder = g_responder;
  }
  if (responder) {
    const int button = responder(content, parent != nullptr);
    if (completion) completion(button);
    return;
  }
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

  // The alert answers once. GTK may emit "response" again before the deletion has run (a close
  // request on the hidden dialog, a second programmatic response); that changes nothing. When
  // the parent closes first, GTK destroys the dialog with it: the alert then answers -1 and only
  // the wrapper is left to delete.
  struct State {
    bool answered = false;
    int count = 0;
    AlertCompletion completion;
  };
  auto state = std::make_shared<State>();
  state->count = static_cast<int>(buttons.size());
  state->completion = std::move(completion);
  dialog->signal_response().connect([dialog, state](int response) {
    if (state->answered) return;
    state->answered = true;
    dialog->hide();
    if (state->completion) state->completion(response >= 0 && response < state->count ? response : -1);
    Glib::signal_idle().connect_once([dialog] { delete_window(dialog); });
  });
  dialog->signal_destroy().connect([dialog, state] {
    if (state->answered) return;
    state->answered = true;
    Glib::signal_idle().connect_once([dialog, state] {
      if (state->completion) state->completion(-1);
      delete_window(dialog);
    });
  });
  dialog->present();
}

}  // namespace nova::ui

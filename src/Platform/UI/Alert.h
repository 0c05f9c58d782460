// Alerts: a message with a few buttons, shown as a sheet on a window or, without one, modal for
// the whole application. Nothing waits for the answer: the completion runs once the alert has
// closed. Call on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace nova::ui {

enum class AlertStyle { info, warning, error, question };

struct AlertContent {
  std::string message;               // the alert's title line
  std::string detail;                // the text under it
  std::vector<std::string> buttons;  // left to right; none: one "OK"
  AlertStyle style = AlertStyle::warning;
};

// The index of the pressed button, or -1 when the alert was closed otherwise (its parent window
// closed with it included). Called once.
using AlertCompletion = std::function<void(int button)>;

// `parent` may be null: the alert is then modal for the application.
void show_alert(const AlertContent& content, Gtk::Window* parent, AlertCompletion completion = {});

// Answers alerts instead of showing them (tests): the responder gets each alert's content and
// whether it had a parent window, and returns the button pressed (or -1); the completion then
// runs with it before show_alert returns. An empty responder shows alerts again.
using AlertResponder = std::function<int(const AlertContent& content, bool has_parent)>;
void set_alert_responder(AlertResponder responder);

}  // namespace nova::ui

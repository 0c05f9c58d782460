// A double click on a widget whose children claim the presses themselves (a table's rows): every
// primary press is seen in the capture phase, before any gesture below can claim it, and two
// within the desktop's double-click time make one double click. `on_double` runs on the next
// turn of the main queue, after the table has selected the row under the second press, and only
// while `owner` lives. The returned function counts a press the widget's controllers never saw
// (one GTK handed elsewhere although it was made on the widget) as one of its own.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>

namespace Gdk {
class Event;
}

using VLMPressCount = std::function<void(const Gdk::Event&)>;

VLMPressCount vlm_on_double_press(Gtk::Widget& widget, std::weak_ptr<void> owner, std::function<void()> on_double);

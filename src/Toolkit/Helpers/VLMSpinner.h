// Starting and stopping a spinner from anywhere; the change always happens on the main queue.
// spin(true) shows it and starts it at once; spin(false) stops and hides it one second later
// (on the current clock), unless a spin(true) came in between, which keeps it spinning.
#pragma once

#include <chrono>

namespace Gtk {
class Spinner;
}

inline constexpr std::chrono::seconds vlm_spin_stop_delay{1};

void spin(Gtk::Spinner& spinner, bool spinning);

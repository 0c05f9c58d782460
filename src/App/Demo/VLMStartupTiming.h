// The figures of a start-up for --startup-report: how long after the process began the main
// window drew its first frame, and the process's peak resident memory. Linux only (/proc).
#pragma once

#include <functional>

namespace Gtk {
class Window;
}

// Milliseconds since this process began, at the clock's resolution (the kernel's start time).
double vlm_process_age_ms();
// The peak resident set size of this process in kB (VmHWM), or -1 when unknown.
long vlm_peak_rss_kb();
// Calls `drawn` once, right after the window's first frame has been painted.
void vlm_on_first_frame(Gtk::Window& window, std::function<void()> drawn);

// Style rules for every window of the default display. Each text is installed once: the first
// call with it adds a provider at `priority`, later calls do nothing; without a display nothing
// is installed and a later call tries again. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace nova::ui {

void install_display_css(const std::string& css, int priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

}  // namespace nova::ui

// The application's display title: set once by the application at start, before the
// configuration is set up and before any error can be shown; read from any thread afterwards.
#pragma once

#include <string>

extern std::string app_display_title;

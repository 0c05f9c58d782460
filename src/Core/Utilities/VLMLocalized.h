// The translation of one of the program's own texts (gettext domain "nova"); the text itself
// when no translation is installed.
#pragma once

#include <glib.h>

#include <string>

inline std::string vlm_localized(const char* text) { return g_dgettext("nova", text); }

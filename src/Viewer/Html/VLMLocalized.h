// The user's-language text of an English interface text (the English text stands when there is
// no translation).
#pragma once

#include <glib/gi18n.h>

#include <string>

inline std::string vlm_viewer_localized(const char* english) { return g_dgettext("nova", english); }

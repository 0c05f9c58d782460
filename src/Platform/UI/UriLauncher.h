// Opening a URI in the user's default application for it (a browser for web pages).
#pragma once

#include <functional>
#include <string>

namespace nova::ui {

// False when the text is not an absolute URI or no application takes it.
bool open_uri(const std::string& uri);

// Replaces what open_uri does (tests); an empty function puts the desktop's launcher back.
void set_uri_launcher(std::function<bool(const std::string&)> launcher);

}  // namespace nova::ui

// The desktop clipboard (the pasteboard): plain text in and out. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nova::ui {

void copy_text(const std::string& text);
// The clipboard's text, or nothing when it holds none; the completion runs later on the main thread.
void read_text(std::function<void(std::optional<std::string>)> completion);

}  // namespace nova::ui

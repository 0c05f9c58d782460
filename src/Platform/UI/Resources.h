// The program's built-in resources: the files of Resources/ compiled into the executable.
#pragma once

#include <glibmm/refptr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gdk {
class Texture;
}

namespace nova::ui {

// Makes the bundle visible to GIO (once; safe to call again, from any thread).
void register_resources();

// The resource path of a file of Resources/ ("Images/x.svg" → "/org/novamail/Nova/Images/x.svg").
std::string resource_path(std::string_view relative);

// The bytes of a file of Resources/ ("Images/Domains/x.png"); nothing when it is not there.
std::optional<std::vector<std::uint8_t>> resource_data(std::string_view relative);

// The bytes of "Images/<name>.png" or else "Images/<name>.svg"; nothing when neither exists.
std::optional<std::vector<std::uint8_t>> image_data_named(std::string_view name);

// The image "Images/<name>.png" or "Images/<name>.svg" at its own size; null when neither exists.
Glib::RefPtr<Gdk::Texture> image_named(std::string_view name);

}  // namespace nova::ui

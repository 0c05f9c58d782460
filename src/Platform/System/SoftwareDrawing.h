// How the window process draws on a machine without a graphics device (a virtual machine, a
// remote or virtual display). There the only OpenGL is Mesa's software rasterizer, and starting
// it costs the window process about 60 MB (the rasterizer maps and initialises LLVM) and a
// tenth of a second before the first frame, for drawing no faster than cairo does. GTK and
// WebKit start it all the same: GDK to choose its visual, WebKit to look for a render node
// through EGL and to import the pages' buffers. On such a machine Nova asks both to draw
// without GL, as GTK's own later releases do when the only GL is a software one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nova {

struct EnvironmentSetting {
  std::string name;
  std::string value;
  bool operator==(const EnvironmentSetting&) const = default;
};

// Whether `dev` holds a device that hardware drawing goes through: a DRM render node
// (dri/renderD*) or a device file of NVIDIA's own driver (nvidia0, nvidia1 …).
bool has_graphics_device(const std::filesystem::path& dev = "/dev");

// The settings that keep GL out of the window process: none on a machine with a graphics
// device. A setting the environment already has (`is_set`) is the user's choice and stays.
std::vector<EnvironmentSetting> software_drawing_settings(bool graphics_device,
                                                          const std::function<bool(const char*)>& is_set);

// Sets them in this process's environment (the web processes inherit it) and returns them.
// Called first in main, before GTK starts and before any thread.
std::vector<EnvironmentSetting> draw_without_gl_when_no_graphics_device();

}  // namespace nova

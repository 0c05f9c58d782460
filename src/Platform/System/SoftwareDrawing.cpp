#include "Platform/System/SoftwareDrawing.h"

#include <cstdlib>
#include <system_error>

namespace nova {

namespace {

bool has_entry_starting(const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

bool has_graphics_device(const std::filesystem::path& dev) {
  return has_entry_starting(dev / "dri", "renderD") || has_entry_starting(dev, "nvidia");
}

std::vector<EnvironmentSetting> software_drawing_settings(bool graphics_device,
                                                          const std::function<bool(const char*)>& is_set) {
  if (graphics_device) return {};
  const std::vector<EnvironmentSetting> all = {
      // GDK leaves GL alone (it would start it to choose the window's visual), and GSK draws
      // with cairo straight away instead of failing to start its GL renderer first.
      {"GDK_DEBUG", "gl-disable"},
      {"GSK_RENDERER", "cairo"},
      // WebKit hands the pages over in shared memory instead of importing their buffers
      // through EGL, which only a GL-drawing toolkit could show.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      // The render node WebKit would otherwise look for through EGL, starting the rasterizer in
      // this process only to find none: the machine's first one, which it does not have, so
      // that the web processes go without one as they would have.
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"},
  };
  std::vector<EnvironmentSetting> settings;
  for (const EnvironmentSetting& setting : all) {
    if (!is_set(setting.name.c_str())) settings.push_back(setting);
  }
  return settings;
}

std::vector<EnvironmentSetting> draw_without_gl_when_no_graphics_device() {
  const std::vector<EnvironmentSetting> settings =
      software_drawing_settings(has_graphics_device(), [](const char* name) { return std::getenv(name) != nullptr; });
  for (const EnvironmentSetting& setting : settings) ::setenv(setting.name.c_str(), setting.value.c_str(), 0);
  return settings;
}

}  // namespace nova

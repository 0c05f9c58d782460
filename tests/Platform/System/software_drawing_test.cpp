#include "Platform/System/SoftwareDrawing.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;
using nova::EnvironmentSetting;

TEST(SoftwareDrawing, AGraphicsDeviceIsARenderNodeOrAnNvidiaDeviceFile) {
  struct Case {
    std::vector<std::string> files;  // below the scratch /dev
    bool device;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"dri/card0"}, false},  // a display controller without a render node draws nothing itself
      {{"dri/card0", "dri/renderD128"}, true},
      {{"dri/renderD129"}, true},
      {{"nvidia0", "nvidiactl"}, true},
      {{"null", "tty0"}, false},
  };
  for (const Case& c : cases) {
    nova::test::ScratchFolder dev;
    for (const std::string& file : c.files) {
      fs::create_directories((dev / file).parent_path());
      std::ofstream(dev / file).put('\0');
    }
    EXPECT_EQ(nova::has_graphics_device(dev.path()), c.device) << ::testing::PrintToString(c.files);
  }
}

TEST(SoftwareDrawing, WithoutADeviceGlIsLeftOutUnlessTheUserChoseOtherwise) {
  const std::vector<EnvironmentSetting> all = {{"GDK_DEBUG", "gl-disable"},
                                               {"GSK_RENDERER", "cairo"},
                                               {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                               {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}};
  auto none_set = [](const char*) { return false; };
  EXPECT_TRUE(nova::software_drawing_settings(true, none_set).empty());
  EXPECT_EQ(nova::software_drawing_settings(false, none_set), all);

  const std::set<std::string> chosen = {"GSK_RENDERER", "GDK_DEBUG"};
  const auto kept = nova::software_drawing_settings(false, [&](const char* name) { return chosen.contains(name); });
  EXPECT_EQ(kept, (std::vector<EnvironmentSetting>{all[2], all[3]}));
}

// What a script gives back in the viewer's current page, for windowed tests that read the page.
#pragma once

#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nova::test {

// The script's value in the viewer's current page, parsed; null on an error.
inline nlohmann::json page_value(VLMDetailFullWebViewController& viewer, const std::string& script) {
  bool done = false;
  nlohmann::json value;
  viewer.current_view->evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string> error) {
    if (json && !error) value = nlohmann::json::parse(*json, nullptr, false);
    done = true;
  });
  EXPECT_TRUE(wait_until([&] { return done; }));
  return value;
}

}  // namespace nova::test

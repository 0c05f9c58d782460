// A stand-in for the viewer as a page view's delegate: it records the page's commands, the
// attachment exports and the links handed to the browser and the mailto handler.
#pragma once

#include "Viewer/Page/VLMDetailPageDelegate.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VLMPageRecorder : public VLMDetailPageDelegate {
 public:
  void handle_page_command(const nlohmann::json& command) override { commands.push_back(command); }
  void fetch_detail_message_attachments_op(const VLMShadowRef<VLMMessage>& message,
                                           const std::optional<std::filesystem::path>& folder) override {
    exports.emplace_back(message, folder);
  }
  void open_link(const std::string& url) override { links.push_back(url); }
  void open_mailto(const std::string& url) override { mailtos.push_back(url); }

  // The commands named `key`.
  std::size_t count_of(const std::string& key) const {
    std::size_t n = 0;
    for (const auto& command : commands) n += command.contains(key) ? 1 : 0;
    return n;
  }

  std::vector<nlohmann::json> commands;
  std::vector<std::pair<VLMShadowRef<VLMMessage>, std::optional<std::filesystem::path>>> exports;
  std::vector<std::string> links;
  std::vector<std::string> mailtos;
};

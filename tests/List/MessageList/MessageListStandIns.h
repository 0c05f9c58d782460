// Stand-ins for what the message list asks of its host: preferences held in a map, and an
// action sink that notes every command and every draft opened.
#pragma once

#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"

#include <map>
#include <string>
#include <vector>

namespace nova::test {

// Preferences held in a map: what the test puts there is what the list reads.
class MapPreferences : public VLMPreferenceData {
 public:
  std::map<std::string, VLMPreferenceValue> values;
  std::optional<VLMPreferenceValue> get_value(const std::string& key) override {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
};

// Notes every command and every draft opened.
class RecordingActions : public VLMMessageListActions {
 public:
  std::vector<VLMActionCommand> commands;
  std::vector<VLMShadowRef<VLMMessage>> drafts;
  void run_action(VLMActionCommand command) override { commands.push_back(std::move(command)); }
  void edit_draft(const VLMShadowRef<VLMMessage>& message) override { drafts.push_back(message); }
};

}  // namespace nova::test

// Stand-ins for what the message list asks of its host: preferences held in a map, an action
// sink that notes every command and every draft opened, and the services of a list on screen.
#pragma once

#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// The services of a list over the test's account manager, preferences, notifications and store:
// no sender pictures asked for, the icon roller's requests answered at once, and no refresh
// cycle or network monitor to register with.
inline VLMMessageListServices quiet_list_services(std::shared_ptr<VLMAccountManager> manager, VLMPreferenceData& preferences,
                                                  nova::NotificationCenter& center, std::shared_ptr<nova::data::Stack> stack,
                                                  std::shared_ptr<VLMMessageListActions> actions = std::make_shared<RecordingActions>()) {
  VLMMessageListServices services;
  services.account_manager = std::move(manager);
  services.preferences = &preferences;
  services.actions = std::move(actions);
  services.notifications = &center;
  services.stack = std::move(stack);
  services.cell_icon = [](const std::optional<VLMIconSender>&, std::shared_ptr<VLMIconCell>) {};
  services.refresh_icon = [](const std::optional<VLMIconSender>&, bool, bool, std::function<void()> done) { done(); };
  services.listen = [](const std::shared_ptr<VLMMessageViewController>&) {};
  return services;
}

}  // namespace nova::test

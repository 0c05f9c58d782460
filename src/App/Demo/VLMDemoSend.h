// The headless demo's message: a new message from the selected account to the sample mailbox's
// second account, written through the compose command, sent from its composer as the user's
// Send does, and then the account's Sent folder selected so that the picture shows it. Stepped
// by the demo's poll (every tenth of a second); each stage gives up after its cap and says so.
// Main thread only.
#pragma once

#include <string>

class VLMDemoSend {
 public:
  static constexpr const char* recipient = "sam@example.net";
  static constexpr const char* subject = "Hello from the Nova demo";
  // Polls a stage may take before the demo gives up on it (a minute).
  static constexpr int stage_cap = 600;

  // One poll; true once the Sent folder is selected (or a stage gave up).
  bool step();

 private:
  enum class stage { compose, wait_composer, wait_send, done };
  void next(stage to);
  bool give_up(const std::string& what);

  stage stage_ = stage::compose;
  int polls_ = 0;
  bool send_seen_ = false;
};

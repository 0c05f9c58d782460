// The script messages of a viewer page. "log": an object with an error text under "err" and a
// trace line under "log" (both may come at once, the error is written first): "WK err " + text
// (error level), "WK log " + text (verbose). "msg": an object naming one command, handed to the
// delegate's handle_page_command. A body that is no object: "WK log not a dict" or "WK msg not a
// dict" (error level). Any other name is dropped silently. Main thread only.
#pragma once

#include <string>

class VLMDetailPageDelegate;

struct VLMDetailScriptEntry {
  // `body` is the message's JSON text as the web view gives it.
  static void receive(const std::string& name, const std::string& body, VLMDetailPageDelegate* delegate);

  static constexpr const char* command_handler = "msg";
  static constexpr const char* log_handler = "log";
};

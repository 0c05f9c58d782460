// The object that installs the single-key shortcut monitor (the application delegate); kept by
// the monitor, never called.
#pragma once

class VLMKeyBoardEventsProtocol {
 public:
  virtual ~VLMKeyBoardEventsProtocol() = default;
};

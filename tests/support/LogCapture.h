// Captures the log lines written while it lives: sets the shared logger up (public build, every
// level) with its log file in a scratch folder, and drops the loggers again at the end.
#pragma once

#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <string>

namespace nova::test {

class LogCapture {
 public:
  LogCapture() : defaults_(scratch_ / "defaults.ini") {
    VLMLogger::shared().reset();
    VLMLogger::shared().setup(VLMEnvironment::pub, &defaults_, scratch_ / "logs");
  }
  ~LogCapture() { VLMLogger::shared().reset(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything written so far.
  std::string text() {
    VLMLogger::shared().flush();
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "logs")) all += read_file(entry.path());
    return all;
  }

 private:
  ScratchFolder scratch_;
  UserDefaults defaults_;
};

}  // namespace nova::test

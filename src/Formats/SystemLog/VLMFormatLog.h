// The few error lines of the plain format readers (iCalendar, TNEF) go to the system log directly,
// not through the application's logger: these readers link nothing but their format libraries, so
// the fuzzing build compiles them alone.
//
//   VLMFormatLog::error("Error: Version Error");   // one line at LOG_ERR in syslog
//
// Tests take the lines instead with a VLMFormatLogCapture, which collects every line written while
// it lives (from any thread) and puts the previous destination back when it goes:
//
//   VLMFormatLogCapture log;
//   ...;
//   EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Unexpected ICS File Version"});
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class VLMFormatLog {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Writes one line: to the installed sink, or to syslog when there is none.
  static void error(std::string_view line);

  // Installs a sink (empty: syslog again) and answers the one it replaces.
  static Sink redirect(Sink sink);
};

class VLMFormatLogCapture {
 public:
  VLMFormatLogCapture();
  ~VLMFormatLogCapture();
  VLMFormatLogCapture(const VLMFormatLogCapture&) = delete;
  VLMFormatLogCapture& operator=(const VLMFormatLogCapture&) = delete;

  std::vector<std::string> lines() const;
  // How many lines equal `line`.
  std::size_t count(std::string_view line) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  VLMFormatLog::Sink previous_;
};

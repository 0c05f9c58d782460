// The line format of every logger: "[" + run number + "] " + message. No date, no level.
#pragma once

#include <spdlog/formatter.h>

#include <cstdint>
#include <memory>
#include <string>

class VLMLogFormatter final : public spdlog::formatter {
 public:
  int64_t run = 0;

  // The line text for one message, without a line break.
  std::string formatLogMessage(std::string_view message) const;

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

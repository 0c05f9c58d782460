#include "Core/Logging/VLMLogFormatter.h"

std::string VLMLogFormatter::formatLogMessage(std::string_view message) const {
  std::string line = "[" + std::to_string(run) + "] ";
  line.append(message);
  return line;
}

void VLMLogFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  std::string line = formatLogMessage(std::string_view(msg.payload.data(), msg.payload.size()));
  line += '\n';
  dest.append(line.data(), line.data() + line.size());
}

std::unique_ptr<spdlog::formatter> VLMLogFormatter::clone() const {
  auto copy = std::make_unique<VLMLogFormatter>();
  copy->run = run;
  return copy;
}

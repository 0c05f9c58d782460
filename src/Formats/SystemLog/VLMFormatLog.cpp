#include "Formats/SystemLog/VLMFormatLog.h"

#include <syslog.h>

#include <algorithm>

namespace {

std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

VLMFormatLog::Sink& current_sink() {
  static VLMFormatLog::Sink sink;
  return sink;
}

}  // namespace

void VLMFormatLog::error(std::string_view line) {
  {
    std::lock_guard lock(sink_mutex());
    if (const Sink& sink = current_sink()) {
      sink(line);
      return;
    }
  }
  const std::string text(line);
  syslog(LOG_ERR, "%s", text.c_str());
}

VLMFormatLog::Sink VLMFormatLog::redirect(Sink sink) {
  std::lock_guard lock(sink_mutex());
  Sink previous = std::move(current_sink());
  current_sink() = std::move(sink);
  return previous;
}

VLMFormatLogCapture::VLMFormatLogCapture() {
  previous_ = VLMFormatLog::redirect([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

VLMFormatLogCapture::~VLMFormatLogCapture() { VLMFormatLog::redirect(std::move(previous_)); }

std::vector<std::string> VLMFormatLogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t VLMFormatLogCapture::count(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void VLMFormatLogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

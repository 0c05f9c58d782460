// The analytics events client. Events are named, with optional attributes; they are appended
// as JSON lines to "events.log" in the log folder and sent nowhere (no endpoint is configured).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace nova {

using EventValue = std::variant<std::string, int64_t, double, bool>;
using EventAttributes = std::map<std::string, EventValue>;

class EventsClient {
 public:
  static EventsClient& shared();
  explicit EventsClient(std::filesystem::path file);

  void send(const std::string& name, const EventAttributes& attributes = {});
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace nova

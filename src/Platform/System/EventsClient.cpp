#include "Platform/System/EventsClient.h"

#include "Platform/System/LogFolder.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>

namespace nova {
namespace {
std::mutex g_write_mutex;
}

EventsClient& EventsClient::shared() {
  static EventsClient client(log_folder() / "events.log");
  return client;
}

EventsClient::EventsClient(std::filesystem::path file) : file_(std::move(file)) {}

void EventsClient::send(const std::string& name, const EventAttributes& attributes) {
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : attributes) {
    std::visit([&](const auto& v) { values[key] = v; }, value);
  }
  nlohmann::json event = {{"time", g_get_real_time() / 1000}, {"name", name}, {"attributes", values}};
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::lock_guard lock(g_write_mutex);
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  std::ofstream(file_, std::ios::app) << line;
}

}  // namespace nova

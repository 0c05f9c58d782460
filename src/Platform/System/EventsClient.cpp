#include "Platform/System/EventsClient.h"

#include "Platform/System/LogFolder.h"
#include "Platform/System/PrivateFile.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <system_error>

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
  try {
    make_log_folder(file_.parent_path());
  } catch (const std::system_error&) {
    return;  // no folder for the log: the event goes nowhere
  }
  write_owner_only_file(file_, line, true);
}

}  // namespace nova

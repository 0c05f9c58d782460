/*
 * Builds one spdlog logger from a list of sinks and sends redacted lines to it. setup assembles
 * the sinks under a mutex and publishes the finished logger through an atomic pointer; write,
 * flush and logger_count load that pointer without the mutex, so they meet either no logger or a
 * complete one. A log file that cannot be opened costs only the file sink. The fatal-error path
 * writes and flushes before it ends the process.
 */
#include "Core/Singletons/VLMLogger.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Logging/VLMLogFormatter.h"
#include "Platform/System/LogFolder.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/UserDefaults.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/syslog_sink.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <system_error>

// setup_mutex serialises setup and reset. The pointer is atomic so that a write under way keeps
// its logger alive while another one is stored.
struct VLMLogger::Impl {
  std::mutex setup_mutex;
  std::atomic<std::shared_ptr<spdlog::logger>> logger;
  std::filesystem::path folder;
};

namespace {

// Compares the flag as a whole value, not as a mask: a value equal to none of the three falls to
// debug.
spdlog::level::level_enum spdlog_level(int flag) {
  switch (flag) {
    case static_cast<int>(VLMLogFlag::error): return spdlog::level::err;
    case static_cast<int>(VLMLogFlag::warning): return spdlog::level::warn;
    case static_cast<int>(VLMLogFlag::info): return spdlog::level::info;
    default: return spdlog::level::debug;
  }
}

}  // namespace

VLMLogger& VLMLogger::shared() {
  static VLMLogger* logger = new VLMLogger();  // never destroyed: lines may be written during exit
  return *logger;
}

VLMLogger::VLMLogger() : impl_(std::make_shared<Impl>()), dynamic_level_(vlm_log_level_all) {}

void VLMLogger::setup(VLMEnvironment environment, nova::UserDefaults* defaults,
                      const std::filesystem::path& log_folder) {
  std::lock_guard lock(impl_->setup_mutex);
  set_dynamic_level(environment == VLMEnvironment::prd ? vlm_log_level_errors_warnings : vlm_log_level_all);

  nova::UserDefaults& store = defaults ? *defaults : nova::UserDefaults::standard();
  log_run = store.integer_for_key(run_counter_key) + 1;
  store.set_integer(run_counter_key, log_run);
  store.synchronize();

  VLMLogFormatter formatter;
  formatter.run = log_run;

  std::vector<spdlog::sink_ptr> sinks;
  if (auto current = impl_->logger.load()) sinks = current->sinks();  // a second setup adds further loggers
  if (raw_value(environment) != "PRD") {
    std::shared_ptr<spdlog::sinks::sink> system_log =
        make_system_log ? make_system_log()
                        : std::make_shared<spdlog::sinks::syslog_sink_mt>("nova", LOG_PID, LOG_USER, false);
    // The system journal is readable beyond this application: info and verbose lines, which
    // name mail subjects and addresses, stay in the rolling file.
    system_log->set_level(spdlog::level::warn);
    system_log->set_formatter(formatter.clone());
    sinks.push_back(system_log);
  }

  impl_->folder = log_folder.empty() ? nova::log_folder() : log_folder;
  try {
    nova::make_log_folder(impl_->folder);
  } catch (const std::system_error&) {
    // an unwritable log folder leaves only the other loggers (below)
  }
  try {
    // Log lines hold mail subjects and addresses: each rolling file is made owner-only before
    // the sink opens it.
    spdlog::file_event_handlers handlers;
    // Runs for each file the sink opens, including those of later days. The descriptor is closed
    // at once because the sink opens the file itself by name.
    handlers.before_open = [](const spdlog::filename_t& name) {
      const int fd = nova::open_owner_only_file(name, O_WRONLY | O_APPEND);
      if (fd >= 0) ::close(fd);
    };
    auto file = std::make_shared<spdlog::sinks::daily_file_sink_mt>((impl_->folder / "nova.log").string(), 0, 0,
                                                                     false, 3, handlers);
    file->set_formatter(formatter.clone());
    sinks.push_back(file);
    // log_files_folder takes this pointer as the sign that a file is in use, so it is set only
    // once the sink has been made.
    fileLogger = file;
  } catch (const spdlog::spdlog_ex&) {
    fileLogger.reset();  // an unwritable log folder leaves only the other loggers
  }

  auto logger = std::make_shared<spdlog::logger>("nova", sinks.begin(), sinks.end());
  // The logger lets every level through and leaves the thresholds to the sinks; write does not
  // look at the dynamic level either.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::warn);
  impl_->logger.store(logger);
}

std::filesystem::path VLMLogger::log_files_folder() const { return fileLogger ? impl_->folder : std::filesystem::path(); }

size_t VLMLogger::logger_count() const {
  auto logger = impl_->logger.load();
  return logger ? logger->sinks().size() : 0;
}

void VLMLogger::write(int flag, std::string_view text) {
  auto logger = impl_->logger.load();
  if (!logger) return;  // before setup lines go nowhere
  std::string line = redact_secrets(text);
  // Passed as a ready string view, not as a format string, so braces in the text stay as they are.
  logger->log(spdlog_level(flag), spdlog::string_view_t(line.data(), line.size()));
}

void VLMLogger::flush() {
  if (auto logger = impl_->logger.load()) logger->flush();
}

// Keeps only the last part of the path: "/src/Store.cpp", 12 and "open" give "Store.cpp:12 open"
// after the heading, with the message on an indented line of its own.
std::string VLMLogger::store_fatal_error_line(std::string_view message, std::string_view file, int line,
                                              std::string_view function) {
  std::string_view last = file;
  if (auto slash = last.rfind('/'); slash != std::string_view::npos) last.remove_prefix(slash + 1);
  std::string text = "\u2757 [Store: Fatal Error] ";
  text.append(last);
  text += ":" + std::to_string(line) + " ";
  text.append(function);
  text += "\n  \u21AA\uFE0E ";
  text.append(message);
  text += "\n";
  return text;
}

void VLMLogger::store_fatal_error(std::string_view message, std::string_view file, int line,
                                  std::string_view function) {
  log_error(store_fatal_error_line(message, file, line, function));
  // abort runs no destructors, so lines still buffered would be lost without this.
  flush();
  std::abort();
}

// Leaves the stored launch counter alone, so the next setup on the same defaults counts on from
// it.
void VLMLogger::reset() {
  std::lock_guard lock(impl_->setup_mutex);
  if (auto logger = impl_->logger.load()) logger->flush();
  impl_->logger.store(nullptr);
  fileLogger.reset();
  make_system_log = nullptr;
  impl_->folder.clear();
  log_run = 0;
  set_dynamic_level(vlm_log_level_all);
}

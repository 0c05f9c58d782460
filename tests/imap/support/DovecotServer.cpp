#include "support/DovecotServer.h"

#include "support/LoopbackPort.h"
#include "support/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace nova::test {
namespace {

constexpr fs::perms open_folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

std::string own_user_name() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "nobody";
}

// A small file of /proc; empty when the process has gone meanwhile.
std::string proc_file(const std::string& pid, const char* name) {
  const std::string path = "/proc/" + pid + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The parent pid of a process, from /proc/<pid>/stat (its fourth field).
pid_t parent_of(const std::string& pid) {
  const std::string stat = proc_file(pid, "stat");
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close_paren + 2));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

}  // namespace

DovecotServer::DovecotServer(const TestCertificates& certificates, const std::string& introspection_url) {
  fs::permissions(folder_.path(), open_folder);
  fs::create_directories(folder_ / "log");
  fs::create_directories(folder_ / "mail");
  if (geteuid() == 0) {
    // Mail is stored as the unprivileged user 65534.
    if (chown((folder_ / "mail").c_str(), 65534, 65534) != 0) throw std::runtime_error("chown of the mail folder failed");
  }
  write_file(folder_ / "users", std::string(user) + ":{PLAIN}" + password + "::::::\n");
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = closed_loopback_port();
    write_configuration(certificates, introspection_url);
    if (start_once()) return;
  }
  throw std::runtime_error("dovecot did not start:\n" + log());
}

DovecotServer::~DovecotServer() { stop(); }

void DovecotServer::stop() {
  if (pid_ <= 0) return;
  // The master's processes (logins, imap sessions) would linger for seconds after it: they go
  // with it, as when the server dies.
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (parent_of(pid) == pid_) children.push_back(static_cast<pid_t>(std::stol(pid)));
  }
  for (pid_t child : children) kill(child, SIGKILL);
  stop_process(pid_);
  pid_ = -1;
}

void DovecotServer::start() {
  if (pid_ > 0) return;
  // The port was ours a moment ago; a few tries cover a slow release of the old listener.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (start_once()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  throw std::runtime_error("dovecot did not start again on port " + std::to_string(port_) + ":\n" + log());
}

std::string DovecotServer::log() const {
  std::string text;
  for (const char* name : {"dovecot.log", "stdout.log"}) {
    if (fs::exists(folder_ / "log" / name)) text += read_file(folder_ / "log" / name);
  }
  return text;
}

void DovecotServer::write_configuration(const TestCertificates& certificates, const std::string& introspection_url) {
  const std::string root = folder_.path().string();
  const bool as_root = geteuid() == 0;
  const std::string internal_user = as_root ? "dovecot" : own_user_name();
  const std::string login_user = as_root ? "dovenull" : own_user_name();
  const std::string mail_uid = as_root ? "65534" : std::to_string(geteuid());
  const std::string mail_gid = as_root ? "65534" : std::to_string(getegid());

  write_file(folder_ / "oauth2.conf.ext",
             "introspection_mode = post\n"
             "introspection_url = " + introspection_url + "\n"
             "force_introspection = yes\n"
             "username_attribute = username\n"
             "active_attribute = active\n"
             "active_value = true\n"
             "timeout_msecs = 5000\n");

  std::string dh;
  if (fs::exists("/usr/share/dovecot/dh.pem")) dh = "ssl_dh = </usr/share/dovecot/dh.pem\n";
  write_file(folder_ / "dovecot.conf",
             "instance_name = nova-test-" + std::to_string(port_) + "\n"
             "protocols = imap\n"
             "listen = 127.0.0.1, 127.0.0.2\n"
             "base_dir = " + root + "/run\n"
             "state_dir = " + root + "/state\n"
             "log_path = " + root + "/log/dovecot.log\n"
             "info_log_path = " + root + "/log/dovecot.log\n"
             "debug_log_path = " + root + "/log/dovecot.log\n"
             "default_internal_user = " + internal_user + "\n"
             "default_login_user = " + login_user + "\n"
             "verbose_proctitle = yes\n"
             "ssl = required\n"
             "ssl_cert = <" + certificates.server_certificate().string() + "\n"
             "ssl_key = <" + certificates.server_key().string() + "\n" + dh +
             "ssl_min_protocol = TLSv1.2\n"
             "disable_plaintext_auth = yes\n"
             "auth_mechanisms = plain login xoauth2 oauthbearer\n"
             "auth_verbose = yes\n"
             // Failed logins answer at once; each test that fails a login has an instance of its own.
             "auth_failure_delay = 0\n"
             "mail_location = maildir:" + root + "/mail/%u/Maildir\n"
             "mail_uid = " + mail_uid + "\n"
             "mail_gid = " + mail_gid + "\n"
             "first_valid_uid = 1\n"
             "first_valid_gid = 1\n"
             "postmaster_address = postmaster@example.org\n"
             "passdb {\n"
             "  driver = passwd-file\n"
             "  mechanisms = plain login\n"
             "  args = scheme=PLAIN username_format=%u " + root + "/users\n"
             "}\n"
             "passdb {\n"
             "  driver = oauth2\n"
             "  mechanisms = xoauth2 oauthbearer\n"
             "  args = " + root + "/oauth2.conf.ext\n"
             "}\n"
             "userdb {\n"
             "  driver = passwd-file\n"
             "  args = username_format=%u " + root + "/users\n"
             "  default_fields = uid=" + mail_uid + " gid=" + mail_gid + " home=" + root + "/mail/%u\n"
             "}\n"
             "service imap-login {\n"
             "  inet_listener imap {\n"
             "    port = 0\n"
             "  }\n"
             "  inet_listener imaps {\n"
             "    port = " + std::to_string(port_) + "\n"
             "    ssl = yes\n"
             "  }\n"
             "}\n"
             "service stats {\n"
             "  unix_listener stats-writer {\n"
             "    mode = 0666\n"
             "  }\n"
             "}\n");
}

bool DovecotServer::start_once() {
  pid_ = start_process({NOVA_DOVECOT, "-F", "-c", (folder_ / "dovecot.conf").string()}, folder_ / "log" / "stdout.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!process_running(pid_)) {
      pid_ = -1;
      return false;  // most likely the port was taken meanwhile
    }
    if (accepts_connections(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop_process(pid_);
  pid_ = -1;
  return false;
}

bool DovecotServer::has_idling_client() const { return idling_clients() > 0; }

int DovecotServer::idling_clients() const {
  if (pid_ <= 0) return 0;
  // verbose_proctitle shows each imap process's user, address and current command.
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string title = proc_file(pid, "cmdline");
    if (title.find("imap") == std::string::npos || title.find("IDLE") == std::string::npos) continue;
    if (parent_of(pid) == pid_) ++count;
  }
  return count;
}

}  // namespace nova::test

#include "Platform/System/DeviceInfo.h"

#include <glib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/utsname.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace nova::device {
namespace {

std::string trim(std::string text) {
  size_t begin = 0;
  while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  size_t end = text.size();
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::optional<std::string> first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  line = trim(line);
  if (line.empty()) return std::nullopt;
  return line;
}

std::string kernel_release() {
  utsname name{};
  if (uname(&name) != 0) return {};
  return name.release;
}

}  // namespace

std::optional<std::string> product_name() { return first_line("/sys/class/dmi/id/product_name"); }

std::optional<std::string> app_specific_uuid_from(const std::string& machine_id, const std::string& app_id) {
  std::string id = trim(machine_id);
  if (id.empty()) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), id.data(), static_cast<int>(id.size()),
            reinterpret_cast<const unsigned char*>(app_id.data()), app_id.size(), digest.data(), &length) ||
      length < 16) {
    return std::nullopt;
  }
  // Shape the first 16 bytes as a version-4 style UUID.
  digest[6] = (digest[6] & 0x0F) | 0x40;
  digest[8] = (digest[8] & 0x3F) | 0x80;
  std::string uuid;
  char hex[3];
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    std::snprintf(hex, sizeof hex, "%02X", digest[i]);
    uuid += hex;
  }
  return uuid;
}

std::optional<std::string> app_specific_machine_uuid(const std::string& app_id) {
  auto id = first_line("/etc/machine-id");
  if (!id) id = first_line("/var/lib/dbus/machine-id");
  if (!id) return std::nullopt;
  return app_specific_uuid_from(*id, app_id);
}

std::optional<std::string> host_name() {
  const char* name = g_get_host_name();
  if (!name || !*name) return std::nullopt;
  return std::string(name);
}

std::string os_version_from_release(const std::string& release) {
  std::array<long, 3> parts{0, 0, 0};
  size_t index = 0;
  size_t pos = 0;
  while (index < parts.size() && pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
    long value = 0;
    while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
      value = value * 10 + (release[pos] - '0');
      ++pos;
    }
    parts[index++] = value;
    if (pos < release.size() && release[pos] == '.') ++pos; else break;
  }
  std::ostringstream out;
  out << parts[0] << '.' << parts[1] << '.' << parts[2];
  return out.str();
}

std::string os_version() { return os_version_from_release(kernel_release()); }

std::string os_system() {
  std::string pretty;
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      pretty = line.substr(12);
      if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'')) pretty = pretty.substr(1, pretty.size() - 2);
      break;
    }
  }
  if (pretty.empty()) pretty = "Linux";
  return pretty + " (kernel " + kernel_release() + ")";
}

}  // namespace nova::device

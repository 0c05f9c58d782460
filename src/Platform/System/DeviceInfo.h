// What the machine says about itself: model, a stable application-specific machine id, the
// host name and the operating system's version.
#pragma once

#include <optional>
#include <string>

namespace nova::device {

// The DMI product name (/sys/class/dmi/id/product_name), trimmed; absent when unreadable or empty.
std::optional<std::string> product_name();

// A UUID derived from /etc/machine-id and the application id with HMAC-SHA256, so the raw
// machine id never leaves the machine and other applications cannot correlate it. Upper case,
// 8-4-4-4-12. Absent when the machine has no id.
std::optional<std::string> app_specific_machine_uuid(const std::string& app_id);

std::optional<std::string> host_name();

// Kernel release reduced to "major.minor.patch" ("6.1.0" for "6.1.0-18-amd64").
std::string os_version();

// The distribution's own words (PRETTY_NAME of os-release) and the kernel release.
std::string os_system();

// The same as the two above for given inputs (exposed for tests).
std::string os_version_from_release(const std::string& release);
std::optional<std::string> app_specific_uuid_from(const std::string& machine_id, const std::string& app_id);

}  // namespace nova::device

/*
 * Turns the environment into its two spellings and back, and a number into a device type.
 */
#include "Core/Config/VLMEnvironment.h"

std::string_view raw_value(VLMEnvironment environment) {
  switch (environment) {
    case VLMEnvironment::dev: return "DEV";
    case VLMEnvironment::pub: return "PUB";
    case VLMEnvironment::prd: return "PRD";
  }
  return {};
}

std::string_view case_name(VLMEnvironment environment) {
  switch (environment) {
    case VLMEnvironment::dev: return "dev";
    case VLMEnvironment::pub: return "pub";
    case VLMEnvironment::prd: return "prd";
  }
  return {};
}

std::optional<VLMEnvironment> environment_from_raw(std::string_view raw) {
  // Compares against raw_value itself, so reading and writing cannot drift apart; a new
  // environment must be added to this list.
  for (VLMEnvironment e : {VLMEnvironment::dev, VLMEnvironment::pub, VLMEnvironment::prd}) {
    if (raw == raw_value(e)) return e;
  }
  return std::nullopt;
}

std::optional<DeviceType> device_type_from_raw(int64_t raw) {
  // The bounds mirror the enumerators 0 to 2 and must grow with them.
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<DeviceType>(raw);
}

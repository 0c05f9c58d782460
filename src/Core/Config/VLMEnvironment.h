// The build flavour Nova runs as, and the kind of device it records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class VLMEnvironment { dev, pub, prd };

// "DEV", "PUB", "PRD": the form written to logs and stored beside push tokens.
std::string_view raw_value(VLMEnvironment environment);
// "dev", "pub", "prd".
std::string_view case_name(VLMEnvironment environment);
// Exactly one of the three raw values (case matters); anything else gives nothing.
std::optional<VLMEnvironment> environment_from_raw(std::string_view raw);

enum class DeviceType : int { mac = 0, iphone = 1, ipad = 2 };
std::optional<DeviceType> device_type_from_raw(int64_t raw);

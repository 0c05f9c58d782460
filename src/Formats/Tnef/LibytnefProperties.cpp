#include "Formats/Tnef/LibytnefProperties.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace LibytnefProperties {

namespace {

variableLength* first_value(MAPIProperty& property) {
  return property.count >= 1 && property.data ? &property.data[0] : nullptr;
}

}  // namespace

variableLength* standard(MAPIProps& props, unsigned int tag) {
  variableLength* found = nullptr;
  for (DWORD i = 0; i < props.count && props.properties; ++i) {
    MAPIProperty& property = props.properties[i];
    if (property.id != tag) continue;
    variableLength* value = first_value(property);
    if (value && (!found || value->size > found->size)) found = value;
  }
  return found;
}

variableLength* named(MAPIProps& props, unsigned int tag) {
  for (DWORD i = 0; i < props.count && props.properties; ++i) {
    MAPIProperty& property = props.properties[i];
    if (property.id == tag && property.custom == 1)
      if (variableLength* value = first_value(property)) return value;
  }
  return nullptr;
}

std::string_view bytes(const variableLength& value) {
  if (!value.data || value.size <= 0) return {};
  return {reinterpret_cast<const char*>(value.data), static_cast<std::size_t>(value.size)};
}

std::string_view untilNul(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::optional<std::string> windows1252(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  gsize written = 0;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "WINDOWS-1252", nullptr,
                               &written, nullptr);
  if (!converted) return std::nullopt;
  std::string text(converted, written);
  g_free(converted);
  return text;
}

std::optional<std::string> utf8(std::string_view bytes) {
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::int32_t> integer(const variableLength& value) {
  const std::string_view b = bytes(value);
  if (b.size() < 4) return std::nullopt;
  std::uint32_t number = 0;
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(number);
}

std::optional<dtr> time(const variableLength& value) {
  if (bytes(value).size() < 8) return std::nullopt;
  dtr fields{};
  MAPISysTimetoDTR(value.data, &fields);
  return fields;
}

std::string messageClass(TNEFStruct& tnef) {
  const std::string_view attribute(tnef.messageClass, strnlen(tnef.messageClass, sizeof tnef.messageClass));
  if (!attribute.empty()) return std::string(attribute);
  if (variableLength* value = standard(tnef.MapiProperties, tag(string8, PR_MESSAGE_CLASS)))
    return std::string(untilNul(bytes(*value)));
  return {};
}

std::string icalTime(const dtr& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04i%02i%02iT%02i%02i%02iZ", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

}  // namespace LibytnefProperties

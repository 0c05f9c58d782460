// Reading a Google API resource from its JSON text: the text parsed (text that is not JSON fails
// with the JSON reader's error, a VLMError of the "json" domain), and its optional fields, where
// a field that is missing, null or of another type reads as absent. For the decoders of Gmail
// resources; keep it out of headers that many files include.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

nlohmann::json vlm_json_parse(const std::string& text);

template <class T>
std::optional<T> vlm_json_field(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return std::nullopt;
  } else {
    static_assert(std::is_integral_v<T>, "texts, Bools and integers only");
    if (!found->is_number_integer()) return std::nullopt;
  }
  return found->template get<T>();
}

// The array under `key`, each element read with `read`; absent when there is no such array.
template <class Read>
auto vlm_json_list(const nlohmann::json& object, const char* key, Read read)
    -> std::optional<std::vector<decltype(read(object))>> {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return std::nullopt;
  std::vector<decltype(read(object))> list;
  for (const nlohmann::json& element : *found) list.push_back(read(element));
  return list;
}

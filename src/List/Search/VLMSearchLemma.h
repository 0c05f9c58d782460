// One term of a search text: key:value (generic), free text, or the words "and" and "or".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class lemma_type : std::uint8_t { generic = 0, text = 1, and_ = 2, or_ = 3 };

class VLMSearchLemma {
 public:
  // generic: the part before the first colon; none for the other kinds.
  std::optional<std::string> key;
  // generic: the part after the last colon; text: the whole term; none for "and" and "or".
  std::optional<std::string> value;
  lemma_type type = lemma_type::text;

  friend bool operator==(const VLMSearchLemma&, const VLMSearchLemma&) = default;
};

// What an avatar fetch saved: the disk step's flags per source, and the whole fetch's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct VLMSaveIcon {
  std::optional<std::string> mail;  // the mail of the first source outcome
  // 1 when a picture of that source was saved, else 0.
  std::int16_t contact = 0;
  std::int16_t gmail = 0;
  std::int16_t gravatar = 0;
  std::int16_t storage = 0;

  bool saved_any() const { return contact + gmail + gravatar + storage > 0; }
};

struct VLMSaveIconData {
  std::string mail;  // empty when the disk step had none
  bool saved = false;  // at least one picture was saved
};

// A Gmail label as labels.list and labels.get return it, with every field optional (the list
// call leaves out the counters, system labels carry no colour). The folder-list and counters
// sync read it from the API's JSON; the folder utility turns it into a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct VLMGmailLabel {
  struct Color {
    std::optional<std::string> textColor;
    std::optional<std::string> backgroundColor;
  };

  std::optional<std::string> id;
  std::optional<std::string> name;  // the full name, nested labels separated by "/"
  std::optional<std::string> type;  // "system" or "user"
  std::optional<std::string> labelListVisibility;
  std::optional<std::string> messageListVisibility;
  std::optional<Color> color;
  std::optional<std::int64_t> messagesTotal;
  std::optional<std::int64_t> messagesUnread;
  std::optional<std::int64_t> threadsTotal;
  std::optional<std::int64_t> threadsUnread;
};

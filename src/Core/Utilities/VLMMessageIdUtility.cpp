/*
 * Builds Message-IDs in two steps: generateMessageId gathers the clock, a random number, the
 * process id and the host name, and message_id_from turns them into text. The second takes
 * everything as arguments, so equal inputs give equal ids. The host is written first and gives way
 * to the sender's domain when there is one.
 */
#include "Core/Utilities/VLMMessageIdUtility.h"

#include "Platform/System/DeviceInfo.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr size_t max_domain_characters = 30;

// The first `count` characters of a UTF-8 text (bytes when it is not valid UTF-8), so that a
// cut never splits a character.
std::string first_characters(std::string_view text, size_t count) {
  // Given a length, g_utf8_validate also rejects a NUL byte, so such text is cut by bytes too.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text.substr(0, count));
  }
  const char* start = text.data();
  const char* end = start;
  for (size_t n = 0; n < count && end < start + text.size(); ++n) end = g_utf8_next_char(end);
  return std::string(start, end);
}

// Gives at least one piece, even for empty text, and keeps empty ones: "a@" gives "a" and "".
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::string VLMMessageIdUtility::message_id_from(long seconds, long random, unsigned int pid, std::string_view host,
                                                 std::string_view sender) {
  char buffer[512];
  std::string host_text(host);
  std::snprintf(buffer, sizeof buffer, "etPan.%lx.%lx.%x@%s", static_cast<unsigned long>(seconds),
                static_cast<unsigned long>(random), pid, host_text.c_str());
  std::string base(buffer);  // at most 511 bytes

  std::vector<std::string_view> sender_pieces = split_at(sender, '@');
  if (sender_pieces.size() < 2 || sender_pieces[1].empty()) return base;
  std::string domain = first_characters(sender_pieces[1], max_domain_characters);

  std::vector<std::string_view> base_pieces = split_at(base, '@');
  if (base_pieces.size() < 2) return base;
  return std::string(base_pieces[0]) + "@" + domain;
}

std::string VLMMessageIdUtility::generateMessageId(std::string_view sender) {
  // The mask clears the top bit, so the value stays non-negative even where long has 32 bits.
  long random = static_cast<long>(g_random_int() & 0x7FFFFFFFu);  // GLib's generator is thread-safe
  return message_id_from(static_cast<long>(std::time(nullptr)), random, static_cast<unsigned int>(getpid()),
                         nova::device::host_name().value_or("localhost"), sender);
}

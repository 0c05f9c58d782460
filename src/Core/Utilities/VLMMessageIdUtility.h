// Message-IDs of outgoing messages.
#pragma once

#include <string>
#include <string_view>

class VLMMessageIdUtility {
 public:
  // A new Message-ID without angle brackets: "etPan." + the time in seconds, a pseudo-random
  // number below 2^31 and the process id, each in lower-case hexadecimal and separated by ".",
  // then "@" and the sender's domain (the text between the first and a second "@", cut to 30
  // characters). A sender without "@" or with nothing after it keeps the machine's host name.
  // Safe on any thread.
  static std::string generateMessageId(std::string_view sender);
  static std::string generate_message_id(std::string_view sender) { return generateMessageId(sender); }

  // The rule above on given parts (exposed for tests).
  static std::string message_id_from(long seconds, long random, unsigned int pid, std::string_view host,
                                     std::string_view sender);
};

// A second IMAP connection of its own (plain libetpan, LOGIN) that appends a message to a
// folder, as another mail client or a delivery would.
#pragma once

#include <string>

namespace nova::test {

// Throws std::runtime_error when the message is not stored.
void append_message(int port, const std::string& user, const std::string& password, const std::string& folder,
                    const std::string& message);

// A short plain-text message.
std::string sample_message(const std::string& subject);

}  // namespace nova::test

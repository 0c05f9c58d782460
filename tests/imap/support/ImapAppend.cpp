#include "support/ImapAppend.h"

#include <libetpan/libetpan.h>

#include <memory>
#include <stdexcept>

namespace nova::test {

void append_message(int port, const std::string& user, const std::string& password, const std::string& folder,
                    const std::string& message) {
  std::unique_ptr<mailimap, void (*)(mailimap*)> imap(mailimap_new(0, nullptr), mailimap_free);
  mailimap_set_timeout(imap.get(), 20);
  // The fixture's own loopback server: its certificate is not what this helper tests.
  int r = mailimap_ssl_connect(imap.get(), "127.0.0.1", static_cast<uint16_t>(port));
  if (r != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) throw std::runtime_error("append: cannot connect: " + std::to_string(r));
  r = mailimap_login(imap.get(), user.c_str(), password.c_str());
  if (r != MAILIMAP_NO_ERROR) throw std::runtime_error("append: LOGIN failed: " + std::to_string(r));
  r = mailimap_append_simple(imap.get(), folder.c_str(), message.data(), message.size());
  if (r != MAILIMAP_NO_ERROR) throw std::runtime_error("append: APPEND failed: " + std::to_string(r));
  mailimap_logout(imap.get());
}

std::string sample_message(const std::string& subject) {
  return "From: Bob <bob@example.org>\r\n"
         "To: Alice <alice@example.org>\r\n"
         "Subject: " + subject + "\r\n"
         "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n"
         "Message-ID: <" + subject + "@example.org>\r\n"
         "\r\n"
         "Hello.\r\n";
}

}  // namespace nova::test

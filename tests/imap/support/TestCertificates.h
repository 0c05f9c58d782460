// A test certificate authority with a server certificate for 127.0.0.1 (made with the openssl
// tool at test time), and a second, unrelated authority.
#pragma once

#include "support/TestFolders.h"

#include <filesystem>

namespace nova::test {

class TestCertificates {
 public:
  TestCertificates();

  std::filesystem::path ca_file() const { return folder_ / "ca.pem"; }
  std::filesystem::path other_ca_file() const { return folder_ / "other-ca.pem"; }
  std::filesystem::path server_certificate() const { return folder_ / "server.pem"; }
  std::filesystem::path server_key() const { return folder_ / "server.key"; }

 private:
  ScratchFolder folder_;
};

}  // namespace nova::test

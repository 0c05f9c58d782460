// A Dovecot instance of the test's own: configuration, mail and logs in a scratch folder, imaps
// on a free loopback port with the test CA's server certificate, one passwd-file user, and an
// oauth2 passdb that checks XOAUTH2 tokens at the given introspection URL. Started as a child
// process, stopped by its pid.
#pragma once

#include "support/TestCertificates.h"
#include "support/TestFolders.h"

#include <string>
#include <sys/types.h>

namespace nova::test {

class DovecotServer {
 public:
  // An account of google-fake's seed, so that its tokens sign in here.
  static constexpr const char* user = "alice@example.org";
  static constexpr const char* password = "alice-password";

  // Throws std::runtime_error (with the log) when the server does not come up.
  DovecotServer(const TestCertificates& certificates, const std::string& introspection_url);
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  int port() const { return port_; }
  std::string log() const;
  // True while one of this instance's IMAP processes is in an IDLE command.
  bool has_idling_client() const;
  // How many of this instance's IMAP processes are in an IDLE command.
  int idling_clients() const;

  // Stops the server (its clients lose their connections).
  void stop();
  // Starts it again on the same port with the same configuration and mail; throws
  // std::runtime_error (with the log) when it does not come up.
  void start();
  bool running() const { return pid_ > 0; }

 private:
  void write_configuration(const TestCertificates& certificates, const std::string& introspection_url);
  bool start_once();

  ScratchFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace nova::test

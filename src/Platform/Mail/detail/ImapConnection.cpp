/*
 * Runs one IMAP session over TLS with libetpan, with blocking calls that other threads can cut
 * short. ensure_signed_in comes first: it connects, checks the certificate and signs in, and
 * select and idle then use the session it leaves in imap_. abort and interrupt_idle are the calls
 * meant for other threads; the mutex control_ guards the flags and the descriptor they share with
 * the working thread. abort ends whatever is running, while interrupt_idle ends only a wait in
 * IDLE and keeps the connection. close releases the session, and a later ensure_signed_in opens a
 * new one.
 */
#include "Platform/Mail/detail/ImapConnection.h"

#include "Platform/Mail/detail/PeerVerifier.h"
#include "Platform/Mail/detail/TcpConnect.h"

#include <libetpan/libetpan.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cstdint>
#include <vector>

// libetpan's stream debugging switch: when set, every byte of every stream (credentials
// included) goes to a file in the working folder. Its header declares it only in debug builds.
extern "C" int mailstream_debug;

namespace nova::mail::detail {
namespace {

// Copies the certificates out by length, since DER data may hold zero bytes, and then frees
// libetpan's list. The chain is empty when the stream has none to give.
std::vector<std::string> certificate_chain(mailstream* stream) {
  std::vector<std::string> chain;
  carray* certificates = mailstream_get_certificate_chain(stream);
  if (!certificates) return chain;
  for (unsigned i = 0; i < carray_count(certificates); ++i) {
    auto* der = static_cast<MMAPString*>(carray_get(certificates, i));
    if (der) chain.emplace_back(der->str, der->len);
  }
  mailstream_certificate_chain_free(certificates);
  return chain;
}

// Called by libetpan before its handshake: the host name for SNI.
void set_server_name(struct mailstream_ssl_context* context, void* data) {
  mailstream_ssl_set_server_name(context, static_cast<std::string*>(data)->data());
}

// Control characters would let a user name or token change the shape of the XOAUTH2 string.
bool has_control_characters(const std::string& text) {
  // The byte is taken as unsigned so that UTF-8 text passes: 0xC3 is 195 here, but would be -61,
  // below 0x20, as a signed char. A tab (0x09) and DEL (0x7f) are caught.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string code_text(int code) {
  switch (code) {
    case MAILIMAP_ERROR_STREAM: return "the connection broke or timed out";
    case MAILIMAP_ERROR_PARSE: return "the server's answer could not be read";
    case MAILIMAP_ERROR_PROTOCOL: return "the server broke the protocol";
    case MAILIMAP_ERROR_BAD_STATE: return "the command does not fit the connection's state";
    case MAILIMAP_ERROR_LOGIN: return "the server refused the credentials";
    case MAILIMAP_ERROR_SELECT: return "the server refused the folder";
    case MAILIMAP_ERROR_EXTENSION: return "the server refused the command";
    case MAILIMAP_ERROR_MEMORY: return "out of memory";
    case MAILIMAP_ERROR_SSL: return "TLS could not be set up";
    default: return "libetpan error " + std::to_string(code);
  }
}

// Zero and negative durations become one second, so libetpan is not given a timeout of zero.
constexpr time_t seconds_of(std::chrono::seconds s) { return static_cast<time_t>(std::max<int64_t>(1, s.count())); }

}  // namespace

// The eventfd lives as long as the object, across reconnects, so an abort can reach a connection
// attempt that has no socket of its own to shut down yet.
ImapConnection::ImapConnection() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ImapConnection::~ImapConnection() {
  close();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool ImapConnection::aborted() const {
  std::lock_guard lock(control_);
  return aborted_;
}

// Makes the object usable again after abort(). `interrupted` sets the starting state: with true,
// the next idle() returns before it starts waiting.
void ImapConnection::reset_interrupt(bool interrupted) {
  std::lock_guard lock(control_);
  aborted_ = false;
  uint64_t count = 0;
  // The descriptor does not block, so the loop ends once the counter is empty. A count left over
  // would wake the next connection attempt at once.
  while (read(wake_fd_, &count, sizeof count) > 0) {
  }
  interrupted_ = interrupted;
}

void ImapConnection::abort() {
  std::lock_guard lock(control_);
  aborted_ = true;
  uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  // Every read and write of the stream (the TLS handshake too) returns at once on a socket that
  // is shut down.
  if (control_fd_ >= 0) shutdown(control_fd_, SHUT_RDWR);
}

// The flag is set even when no IDLE is running, so a call that comes just before idle() is not
// lost. It stays set until reset_interrupt.
void ImapConnection::interrupt_idle() {
  std::lock_guard lock(control_);
  interrupted_ = true;
  // While idling_ is true under the lock, the stream and its IDLE set-up are still in place.
  if (idling_) mailstream_interrupt_idle(imap_->imap_stream);
}

// `kind` is what the caller assumes, and it gives way to what the code shows: a select that fails
// with MAILIMAP_ERROR_SELECT stays a folder error, but one that fails with MAILIMAP_ERROR_STREAM
// becomes a connection error. Cancellation is checked first, because an abort shuts the socket
// down and so looks like a broken stream. It takes control_ through aborted(), so idle() calls it
// outside its locked blocks.
std::optional<MailError> ImapConnection::failure(int code, MailError::Kind kind, const std::string& what) {
  if (aborted()) return MailError{MailError::Kind::cancelled, what + ": stopped"};
  if (code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_CONNECTION_REFUSED) kind = MailError::Kind::connection;
  if (code == MAILIMAP_ERROR_PARSE || code == MAILIMAP_ERROR_PROTOCOL) kind = MailError::Kind::protocol;
  return MailError{kind, what + ": " + code_text(code)};
}

std::optional<MailError> ImapConnection::ensure_signed_in(const ImapSessionSettings& settings) {
  if (imap_ && signed_in_) return std::nullopt;
  // Clears away whatever a half-finished or closed session left behind.
  close();
  auto error = open(settings);
  if (!error) error = sign_in(settings);
  // A failure at any step leaves nothing open, so the next call starts from the beginning.
  if (error) close();
  return error;
}

std::optional<MailError> ImapConnection::open(const ImapSessionSettings& settings) {
  if (aborted()) return MailError{MailError::Kind::cancelled, "stopped before connecting"};
  if (settings.host.empty()) return MailError{MailError::Kind::connection, "no host to connect to"};
  static std::once_flag quiet;
  std::call_once(quiet, [] { mailstream_debug = 0; });

  auto connected = tcp_connect(settings.host, settings.port, settings.timeout, wake_fd_);
  if (auto* error = std::get_if<MailError>(&connected)) return *error;
  const int fd = std::get<int>(connected);
  {
    std::lock_guard lock(control_);
    // A duplicate refers to the same socket, so shutting it down also stops the stream's own
    // descriptor. Owning a separate number means abort() cannot hit an unrelated file that reused
    // the stream's number after it was closed.
    control_fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // An abort that came after connecting but before this block found no control_fd_ to shut down,
    // so the shutdown is done here for it.
    if (aborted_ && control_fd_ >= 0) shutdown(control_fd_, SHUT_RDWR);
  }

  // SNI carries host names only, never address literals.
  std::string server_name = is_ip_literal(settings.host) ? std::string() : settings.host;
  // The callback receives a pointer to server_name, which must stay alive until the handshake is
  // over. For an address literal the name is empty and no callback is set.
  mailstream* stream = mailstream_ssl_open_with_callback_timeout(
      fd, seconds_of(settings.timeout), server_name.empty() ? nullptr : set_server_name, &server_name);
  if (!stream) {
    ::close(fd);
    return failure(MAILIMAP_ERROR_SSL, MailError::Kind::connection, "the TLS handshake with " + settings.host + " failed");
  }
  // Nothing is read from or written to the server before its certificate has been checked.
  if (auto problem = verify_peer_chain(certificate_chain(stream), settings.host, settings.ca_file)) {
    // The stream owns fd by now, so closing it closes the socket too; only a failed open leaves fd
    // to be closed by hand.
    mailstream_close(stream);
    return MailError{MailError::Kind::certificate, *problem};
  }

  imap_ = mailimap_new(0, nullptr);
  if (!imap_) {
    mailstream_close(stream);
    return MailError{MailError::Kind::connection, "out of memory"};
  }
  mailimap_set_timeout(imap_, seconds_of(settings.timeout));
  int r = mailimap_connect(imap_, stream);
  // Once the session holds the stream, close() releases it together with imap_, also after a
  // failed greeting.
  if (!imap_->imap_stream) mailstream_close(stream);  // not taken over by the session
  if (r == MAILIMAP_NO_ERROR_AUTHENTICATED) {
    signed_in_ = true;  // the server greeted with PREAUTH
    return std::nullopt;
  }
  if (r != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
    return failure(r, MailError::Kind::connection, "no greeting from " + settings.host);
  }
  return std::nullopt;
}

std::optional<MailError> ImapConnection::sign_in(const ImapSessionSettings& settings) {
  // True after a PREAUTH greeting, when there is nothing to log in to.
  if (signed_in_) return std::nullopt;
  int r = MAILIMAP_NO_ERROR;
  if (settings.auth_type == ImapAuthType::xoauth2) {
    if (settings.username.empty() || settings.oauth2_token.empty() || has_control_characters(settings.username) ||
        has_control_characters(settings.oauth2_token)) {
      return MailError{MailError::Kind::authentication, "the user name or access token is empty or malformed"};
    }
    r = mailimap_oauth2_authenticate(imap_, settings.username.c_str(), settings.oauth2_token.c_str());
  } else {
    r = mailimap_login(imap_, settings.username.c_str(), settings.password.c_str());
  }
  if (r != MAILIMAP_NO_ERROR) {
    return failure(r, MailError::Kind::authentication, "sign-in as " + settings.username + " failed");
  }
  signed_in_ = true;
  return std::nullopt;
}

// Needs a session from ensure_signed_in. `info` may be null, and it is left untouched when the
// select fails.
std::optional<MailError> ImapConnection::select(const std::string& folder, ImapFolderInfo* info) {
  if (aborted()) return MailError{MailError::Kind::cancelled, "stopped before selecting " + folder};
  int r = mailimap_select(imap_, folder.c_str());
  if (r != MAILIMAP_NO_ERROR) return failure(r, MailError::Kind::folder, "cannot select " + folder);
  if (info && imap_->imap_selection_info) {
    const mailimap_selection_info* selection = imap_->imap_selection_info;
    info->uid_next = selection->sel_uidnext;
    info->uid_validity = selection->sel_uidvalidity;
    // The count has a meaning only if the server sent EXISTS; otherwise zero is reported.
    info->message_count = selection->sel_has_exists ? selection->sel_exists : 0;
  }
  return std::nullopt;
}

// Returns without an error when the server sent something, when `longest` ran out and when
// interrupt_idle was called; the result does not tell these apart. The connection then stays open
// for further commands.
std::optional<MailError> ImapConnection::idle(std::chrono::seconds longest) {
  if (!mailimap_has_idle(imap_)) {
    // The capabilities of the greeting may predate the sign-in; ask once.
    mailimap_capability_data* capabilities = nullptr;
    int r = mailimap_capability(imap_, &capabilities);
    if (capabilities) mailimap_capability_data_free(capabilities);
    if (r != MAILIMAP_NO_ERROR) return failure(r, MailError::Kind::protocol, "cannot read the server's capabilities");
    if (!mailimap_has_idle(imap_)) return MailError{MailError::Kind::unsupported, "the server does not offer IDLE"};
  }
  {
    // The flags are checked and idling_ is set under one lock, so an interruption either is seen
    // here or finds the stream ready to be woken.
    std::lock_guard lock(control_);
    if (aborted_) return MailError{MailError::Kind::cancelled, "stopped before IDLE"};
    if (interrupted_) return std::nullopt;  // interrupted before it began
    if (mailstream_setup_idle(imap_->imap_stream) < 0) {
      return MailError{MailError::Kind::connection, "cannot prepare the connection for IDLE"};
    }
    idling_ = true;
  }
  int r = mailimap_idle(imap_);
  int woke = MAILSTREAM_IDLE_HASDATA;
  // An answer already buffered with the server's "+ idling" is not seen by waiting on the socket.
  if (r == MAILIMAP_NO_ERROR && imap_->imap_stream->read_buffer_len == 0) {
    woke = mailstream_wait_idle(imap_->imap_stream, static_cast<int>(std::max<int64_t>(1, longest.count())));
  }
  {
    // Undone whatever the outcome, before any error is returned. Holding the lock keeps
    // interrupt_idle from using the stream's IDLE set-up while it is being taken down.
    std::lock_guard lock(control_);
    mailstream_unsetup_idle(imap_->imap_stream);
    idling_ = false;
  }
  if (r != MAILIMAP_NO_ERROR) return failure(r, MailError::Kind::protocol, "IDLE failed");
  if (aborted()) return MailError{MailError::Kind::cancelled, "IDLE stopped"};
  if (woke == MAILSTREAM_IDLE_ERROR || woke == MAILSTREAM_IDLE_CANCELLED) {
    return MailError{MailError::Kind::connection, "the connection broke during IDLE"};
  }
  // The server stays in IDLE until told to leave it, so this is needed after a timeout or
  // interruption as well, before another command can be sent.
  r = mailimap_idle_done(imap_);
  if (r != MAILIMAP_NO_ERROR) return failure(r, MailError::Kind::protocol, "ending IDLE failed");
  return std::nullopt;
}

// Says goodbye only on a live stream that was not aborted, then closes in every case. A broken
// stream is not reported, since the connection was to end anyway.
std::optional<MailError> ImapConnection::logout() {
  std::optional<MailError> error;
  if (imap_ && imap_->imap_stream && !aborted()) {
    int r = mailimap_logout(imap_);
    if (r != MAILIMAP_NO_ERROR && r != MAILIMAP_ERROR_STREAM) error = failure(r, MailError::Kind::protocol, "LOGOUT failed");
  }
  close();
  return error;
}

void ImapConnection::close() {
  int control_fd = -1;
  {
    std::lock_guard lock(control_);
    // Taken out under the lock, so a later abort() finds -1 and not a number that is about to be
    // closed.
    control_fd = control_fd_;
    control_fd_ = -1;
  }
  if (imap_) {
    // Closing the stream first keeps mailimap_free from sending LOGOUT and waiting for it.
    if (imap_->imap_stream) {
      mailstream_close(imap_->imap_stream);
      imap_->imap_stream = nullptr;
    }
    imap_->imap_state = MAILIMAP_STATE_DISCONNECTED;
    mailimap_free(imap_);
    imap_ = nullptr;
  }
  if (control_fd >= 0) ::close(control_fd);
  signed_in_ = false;
}

}  // namespace nova::mail::detail

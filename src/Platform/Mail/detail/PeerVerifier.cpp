#include "Platform/Mail/detail/PeerVerifier.h"

#include "Platform/Mail/detail/TcpConnect.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace nova::mail::detail {
namespace {

struct FreeX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct FreeStore {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct FreeStoreContext {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct FreeStack {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

std::unique_ptr<X509, FreeX509> parse_der(const std::string& der) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
  return std::unique_ptr<X509, FreeX509>(d2i_X509(nullptr, &data, static_cast<long>(der.size())));
}

}  // namespace

std::optional<std::string> verify_peer_chain(const std::vector<std::string>& chain, const std::string& host,
                                             const std::string& ca_file) {
  if (chain.empty()) return "the server sent no certificate";
  auto leaf = parse_der(chain.front());
  if (!leaf) return "the server's certificate cannot be read";
  std::unique_ptr<STACK_OF(X509), FreeStack> intermediates(sk_X509_new_null());
  for (size_t i = 1; i < chain.size(); ++i) {
    auto certificate = parse_der(chain[i]);
    if (!certificate) return "a certificate of the server's chain cannot be read";
    if (sk_X509_push(intermediates.get(), certificate.get()) <= 0) return "cannot hold the server's chain";
    certificate.release();
  }

  std::unique_ptr<X509_STORE, FreeStore> store(X509_STORE_new());
  if (!store) return "cannot set up the certificate check";
  if (!ca_file.empty()) {
    if (X509_STORE_load_file(store.get(), ca_file.c_str()) != 1) return "cannot read the authorities in " + ca_file;
  } else if (X509_STORE_set_default_paths(store.get()) != 1) {
    return "cannot read the system's certificate authorities";
  }

  std::unique_ptr<X509_STORE_CTX, FreeStoreContext> context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) {
    return "cannot set up the certificate check";
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  int named = is_ip_literal(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                  : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  if (named != 1) return "cannot check the certificate against the host " + host;

  if (X509_verify_cert(context.get()) != 1) {
    int code = X509_STORE_CTX_get_error(context.get());
    return std::string("the server's certificate is not trusted for ") + host + ": " +
           X509_verify_cert_error_string(code);
  }
  return std::nullopt;
}

}  // namespace nova::mail::detail

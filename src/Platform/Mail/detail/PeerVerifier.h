// The check libetpan leaves out: the server's certificate chain must lead to a trusted
// authority and its leaf must name the host the session connected to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nova::mail::detail {

// `chain` holds DER certificates, the server's own first. Trusts the PEM authorities of
// `ca_file`, or the system's store when it is empty. `host` is a DNS name or an IP literal.
// Returns what is wrong, or nothing when the chain checks out.
std::optional<std::string> verify_peer_chain(const std::vector<std::string>& chain, const std::string& host,
                                             const std::string& ca_file);

}  // namespace nova::mail::detail

// Looks up the public IP address, country and continent of this installation. Its result is
// the lookup map; it never fails (a failed lookup only leaves keys out).
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <map>
#include <string>

// The keys "ip", "country_code", "continent_code" and "country", each present only when found.
using VLMLookupMap = std::map<std::string, std::string>;

class VLMLocalInfoOperation : public VLMBaseOperation {
 public:
  // Whether the services are asked at all. Off (the default) the operation asks nothing and
  // finishes at once with neither result nor error, so VLMLocalInfo::update_from_lookup keeps
  // the shared facts: they are looked up only for a sign-up that will be sent, whose
  // VLMNewsletterOperation turns this on.
  bool network_lookup = false;

  // Asks VLMAllIpOperation, then VLMCountryCodeOperation (which falls back on the address the
  // first found), and finishes with the lookup map, a later source replacing an earlier one.
  void execute() override;

 private:
  // The lookup map of a finished chain of those two operations.
  static VLMLookupMap lookup_map(const VLMOperationList& ops);
};

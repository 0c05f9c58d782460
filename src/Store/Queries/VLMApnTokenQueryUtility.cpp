/*
 * Finds one stored push token by its text and environment. The environment is turned into the text
 * it is stored under before the query compares it.
 */
#include "Store/Queries/VLMApnTokenQueryUtility.h"

using nova::data::Key;

namespace {
const char* environment_text(VLMEnvironment environment) {
  switch (environment) {
    case VLMEnvironment::dev: return "DEV";
    case VLMEnvironment::pub: return "PUB";
    case VLMEnvironment::prd: return "PRD";
  }
  // Reached by a value outside the enumerators, which a cast can produce: it is looked up as PRD.
  return "PRD";
}
}  // namespace

VLMApnToken VLMApnTokenQueryUtility::fetch_apn_token(const std::string& token, VLMEnvironment environment,
                                                     nova::data::Transaction& t) {
  // Several rows may match: newest date first with a limit of one picks the latest.
  return VLMApnToken::fetch_one(t, VLMApnToken::request()
                                       .where(Key("token") == token && Key("environment") == environment_text(environment))
                                       .order_by("date", false)
                                       .limit(1));
}

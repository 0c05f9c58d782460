// Checks JSON answers against Google's own API description (a discovery document): every field
// must be declared by the method's response schema and carry the declared type and format.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace nova::test {

class DiscoveryChecker {
 public:
  explicit DiscoveryChecker(const std::string& discovery_file);

  static const DiscoveryChecker& gmail();
  static const DiscoveryChecker& calendar();

  // The problems of `body` as the answer of the method ("gmail.users.messages.get"); empty when it fits.
  std::vector<std::string> check_response(const std::string& method_id, const nlohmann::json& body) const;
  std::vector<std::string> check_schema(const std::string& schema, const nlohmann::json& body) const;
  bool has_method(const std::string& method_id) const;

 private:
  void check(const nlohmann::json& schema, const nlohmann::json& value, const std::string& path,
             std::vector<std::string>& problems) const;
  const nlohmann::json* find_method(const nlohmann::json& resources, const std::string& id) const;

  nlohmann::json document_;
};

// The dotted paths of `required` that `body` lacks. "a.b" is a member of a member; "list[].x"
// must be present in every element of the list (and the list itself must be there).
std::vector<std::string> missing_fields(const nlohmann::json& body, const std::vector<std::string>& required);

}  // namespace nova::test

/*
 * Walks a JSON answer and its schema from a discovery document side by side and collects every
 * mismatch as a line of text with its path. A method id is first resolved to its response schema,
 * and the recursive check then follows references into the document's schema table. The walk
 * follows the fields that are present, so it cannot notice absent ones; missing_fields does that
 * separately from a list of paths. Problems are returned rather than thrown, and an empty list
 * means a fit.
 */
#include "support/DiscoveryChecker.h"

#include "support/TestPaths.h"
#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <regex>
#include <stdexcept>

namespace nova::test {

using nlohmann::json;

// Throws when the file cannot be opened, and the parser throws on malformed JSON, so a constructed
// checker holds a parsed document.
DiscoveryChecker::DiscoveryChecker(const std::string& discovery_file) {
  std::ifstream in(discovery_file);
  if (!in) throw std::runtime_error("cannot read " + discovery_file);
  document_ = json::parse(in);
}

const DiscoveryChecker& DiscoveryChecker::gmail() {
  // Loaded on first use and kept until the program ends, so the file is parsed once however many
  // tests ask for it.
  static const DiscoveryChecker checker((nova::test::shared_dir() / "reference" / "gmail-v1-discovery.json").string());
  return checker;
}

const DiscoveryChecker& DiscoveryChecker::calendar() {
  static const DiscoveryChecker checker((nova::test::shared_dir() / "reference" / "calendar-v3-discovery.json").string());
  return checker;
}

// Searches depth first and compares the method's full `id`, not its key, which may repeat between
// resources. The pointer leads into document_ and is valid as long as the checker lives.
const json* DiscoveryChecker::find_method(const json& resources, const std::string& id) const {
  for (const auto& [_, resource] : resources.items()) {
    if (resource.contains("methods")) {
      for (const auto& [__, method] : resource["methods"].items()) {
        if (method.value("id", "") == id) return &method;
      }
    }
    if (resource.contains("resources")) {
      if (const json* found = find_method(resource["resources"], id)) return found;
    }
  }
  return nullptr;
}

bool DiscoveryChecker::has_method(const std::string& method_id) const {
  return find_method(document_["resources"], method_id) != nullptr;
}

std::vector<std::string> DiscoveryChecker::check_response(const std::string& method_id, const json& body) const {
  const json* method = find_method(document_["resources"], method_id);
  // An unknown id counts as a problem, so a misspelt method name in a test cannot pass as a good
  // answer.
  if (!method) return {"no method " + method_id + " in the discovery document"};
  // A method without a response schema must have a null body.
  if (!method->contains("response")) {
    return body.is_null() ? std::vector<std::string>{} : std::vector<std::string>{method_id + " answers no body"};
  }
  std::vector<std::string> problems;
  check((*method)["response"], body, "", problems);
  return problems;
}

std::vector<std::string> DiscoveryChecker::check_schema(const std::string& schema, const json& body) const {
  std::vector<std::string> problems;
  // Wraps the name in a reference, so check() resolves it and reports an unknown schema itself.
  check({{"$ref", schema}}, body, "", problems);
  return problems;
}

namespace {

// Accepts the standard and the web-safe alphabet, with or without padding; an empty string passes.
bool is_base64(const std::string& text) {
  static const std::regex pattern("^[A-Za-z0-9+/_-]*={0,2}$");
  return std::regex_match(text, pattern);
}

// Needs at least one digit after the optional sign: "-5" passes with allow_sign, while "-" and ""
// fail because their size does not exceed start.
bool is_decimal(const std::string& text, bool allow_sign) {
  std::size_t start = allow_sign && !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                            [](unsigned char c) { return std::isdigit(c); });
}

std::string where(const std::string& path) { return path.empty() ? "(body)" : path; }

}  // namespace

// Appends to `problems` and goes on with sibling fields after a mismatch, so one call reports them
// all. `path` is empty at the top and grows with each level, as in "payload.headers[0].name".
void DiscoveryChecker::check(const json& schema, const json& value, const std::string& path,
                             std::vector<std::string>& problems) const {
  if (schema.contains("$ref")) {
    const std::string name = schema["$ref"];
    if (!document_["schemas"].contains(name)) {
      problems.push_back(where(path) + ": unknown schema " + name);
      return;
    }
    // The path stays as it is, since a reference names another schema for the same value.
    check(document_["schemas"][name], value, path, problems);
    return;
  }
  // A schema without a type is treated as an object.
  const std::string type = schema.value("type", "object");
  const std::string format = schema.value("format", "");
  auto fail = [&](const std::string& what) { problems.push_back(where(path) + ": " + what + ", got " + value.dump()); };
  if (type == "any") return;
  if (type == "object") {
    if (!value.is_object()) return fail("expected an object");
    for (const auto& [key, member] : value.items()) {
      const std::string member_path = path.empty() ? key : path + "." + key;
      // A declared property wins over additionalProperties, which describes maps with free keys. A
      // key that fits neither is reported.
      if (schema.contains("properties") && schema["properties"].contains(key)) {
        check(schema["properties"][key], member, member_path, problems);
      } else if (schema.contains("additionalProperties")) {
        check(schema["additionalProperties"], member, member_path, problems);
      } else {
        problems.push_back(member_path + ": not a declared field");
      }
    }
    return;
  }
  if (type == "array") {
    if (!value.is_array()) return fail("expected an array");
    for (std::size_t i = 0; i < value.size(); ++i) {
      check(schema["items"], value[i], path + "[" + std::to_string(i) + "]", problems);
    }
    return;
  }
  if (type == "string") {
    if (!value.is_string()) return fail("expected a string");
    const std::string text = value;
    // 64-bit integers are strings in this format because JSON numbers lose precision in many
    // readers. Only int64 may be negative: "-5" fits int64 but not uint64.
    if ((format == "int64" || format == "uint64") && !is_decimal(text, format == "int64"))
      return fail("expected a decimal " + format);
    if (format == "byte" && !is_base64(text)) return fail("expected base64");
    // The fraction of a second is optional but the zone is not: a time ending in "10:00:00Z" or
    // "10:00:00+01:00" fits, one ending in "10:00:00" does not.
    if (format == "date-time" &&
        !std::regex_match(text, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$)"))) {
      return fail("expected an RFC 3339 date-time");
    }
    if (format == "date" && !std::regex_match(text, std::regex(R"(^\d{4}-\d\d-\d\d$)"))) return fail("expected a date");
    if (schema.contains("enum")) {
      const auto& values = schema["enum"];
      if (std::find(values.begin(), values.end(), value) == values.end()) return fail("not one of " + values.dump());
    }
    return;
  }
  if (type == "integer") {
    // Looks at how the number was parsed, so 1.0 is a float and fails.
    if (!value.is_number_integer()) return fail("expected an integer");
    if (format == "int32") {
      // Read as 64 bits so that 2147483648 is seen as too large instead of wrapping into range.
      const auto n = value.get<long long>();
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return fail("out of int32 range");
    }
    if (format == "uint32" && value.get<long long>() < 0) return fail("expected an unsigned integer");
    return;
  }
  if (type == "number") {
    if (!value.is_number()) fail("expected a number");
    return;
  }
  if (type == "boolean") {
    if (!value.is_boolean()) fail("expected a boolean");
    return;
  }
  problems.push_back(where(path) + ": the schema has an unknown type " + type);
}

namespace {

// Takes one path segment per call. For "payload.headers[].name" it steps into payload, then strips
// "[]" from "headers[]" and looks for "name" in each element. `shown` stays the full path for the
// message.
void find_missing(const json& value, const std::string& field, const std::string& shown,
                  std::vector<std::string>& missing) {
  const auto dot = field.find('.');
  // Without a dot, find gives npos and substr returns the whole field.
  std::string head = field.substr(0, dot);
  const std::string rest = dot == std::string::npos ? std::string() : field.substr(dot + 1);
  const bool every = head.size() > 2 && head.ends_with("[]");
  if (every) head.resize(head.size() - 2);
  // Only the key must exist; a null value counts as present.
  if (!value.is_object() || !value.contains(head)) {
    missing.push_back(shown);
    return;
  }
  const json& member = value[head];
  if (every) {
    // An empty list is reported, because otherwise a field required in every element would hold
    // with nothing checked.
    if (!member.is_array() || member.empty()) {
      missing.push_back(shown + " (no elements)");
      return;
    }
    if (rest.empty()) return;
    for (const auto& element : member) find_missing(element, rest, shown, missing);
    return;
  }
  if (!rest.empty()) find_missing(member, rest, shown, missing);
}

}  // namespace

std::vector<std::string> missing_fields(const json& body, const std::vector<std::string>& required) {
  std::vector<std::string> missing;
  for (const auto& field : required) find_missing(body, field, field, missing);
  // A list adds the same path once for each element that lacks the field. Sorting puts equal
  // entries side by side, which unique needs to fold them into one.
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  return missing;
}

}  // namespace nova::test

// Errors as plain values. Each area has an enumeration without payloads whose error code is
// the 0-based position of the case; an error of any enumeration, or one that came from outside
// (the file system, the store, the network), travels as a VLMError, which is also what bodies
// throw.
#pragma once

#include <exception>
#include <string>
#include <string_view>

// Specialised for every error enumeration by VLM_ERROR_ENUM: its name and its case list.
template <class E>
struct VLMErrorEnumInfo;

template <class E>
concept VLMErrorEnum = requires {
  { VLMErrorEnumInfo<E>::name } -> std::convertible_to<std::string_view>;
  { VLMErrorEnumInfo<E>::cases } -> std::convertible_to<std::string_view>;
};

class VLMError : public std::exception {
 public:
  template <VLMErrorEnum E>
  VLMError(E value)  // NOLINT: implicit on purpose, so that `throw VLMError(data_error::x)` and returns read well
      : VLMError(VLMErrorEnumInfo<E>::name, static_cast<int>(value), VLMErrorEnumInfo<E>::cases) {}

  // An error from outside the enumerations: its domain, code and its own text.
  static VLMError foreign(std::string domain, int code, std::string description);

  const std::string& domain() const { return domain_; }
  int code() const { return code_; }
  // The case's name ("missing_account"); empty for a foreign error.
  const std::string& case_name() const { return case_name_; }
  bool is_foreign() const { return foreign_; }
  // The text form written to logs: "data_error.missing_account", or the foreign error's domain,
  // code and text.
  std::string text() const;
  // What the user reads: the enumeration's own message where it has one, else the generic text
  // that names the enumeration and the code.
  std::string localized_description() const;

  template <VLMErrorEnum E>
  bool is(E value) const {
    return !foreign_ && code_ == static_cast<int>(value) && domain_ == VLMErrorEnumInfo<E>::name;
  }

  friend bool operator==(const VLMError& a, const VLMError& b) {
    return a.foreign_ == b.foreign_ && a.code_ == b.code_ && a.domain_ == b.domain_;
  }
  template <VLMErrorEnum E>
  friend bool operator==(const VLMError& a, E b) {
    return a.is(b);
  }

  const char* what() const noexcept override { return what_.c_str(); }

 private:
  VLMError(std::string_view domain, int code, std::string_view case_list);
  VLMError() = default;

  std::string domain_;
  int code_ = 0;
  std::string case_name_;
  std::string description_;
  std::string what_;
  bool foreign_ = false;
};

// The generic text of an error without a message of its own.
std::string vlm_generic_error_text(std::string_view domain, int code);

// Declares `enum class name : int { cases... }` and its VLMErrorEnumInfo; the cases are written
// once and their names are read back from the same list.
#define VLM_ERROR_ENUM(enum_name, ...)                         \
  enum class enum_name : int { __VA_ARGS__ };                  \
  template <>                                                  \
  struct VLMErrorEnumInfo<enum_name> {                         \
    static constexpr std::string_view name = #enum_name;       \
    static constexpr std::string_view cases = #__VA_ARGS__;    \
  }

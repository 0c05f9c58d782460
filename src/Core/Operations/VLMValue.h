// The result of an operation: a value of any type, or absent.
//
//   op->finish(42, std::nullopt);                       // result holds an int
//   op->finish(VLMValueList{1, VLMValueList{2, 3}}, …);  // a list result (what op_map builds)
//   if (const int* n = op->result().get<int>()) …        // read it back as its type
//
// A VLMValue is built implicitly from any copyable value. An empty std::optional and a null
// std::shared_ptr (or raw pointer) give an absent value, so "no object" stays "no result".
// A list result is a VLMValueList; that is how the chain modes recognise lists.
//
// Text form (logs and descriptions): absent is "nil"; Bools, numbers and texts print as
// themselves, lists as "[a, b]", VLMError as its text; a type that offers a free function
// `std::string vlm_text(const T&)` (found by argument-dependent lookup) prints through it; any
// other type prints only its type name in angle brackets. So a value never shows its fields
// unless its type chose what to show (credential fields must never be part of a vlm_text).
#pragma once

#include "Core/Errors/VLMError.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

class VLMValue;
using VLMValueList = std::vector<VLMValue>;

namespace vlm_value_detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept has_vlm_text = requires(const T& v) {
  { vlm_text(v) } -> std::convertible_to<std::string>;
};

// The demangled name of a type.
std::string type_name(const std::type_info& type);
std::string text_of_list(const VLMValueList& list);

template <class T>
std::string text_of(const void* value) {
  const T& v = *static_cast<const T*>(value);
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<T, VLMValueList>) {
    return text_of_list(v);
  } else if constexpr (std::is_same_v<T, VLMError>) {
    return v.text();
  } else if constexpr (has_vlm_text<T>) {
    return vlm_text(v);
  } else if constexpr (is_shared_ptr<T>::value) {
    if constexpr (has_vlm_text<typename T::element_type>) {
      return vlm_text(*v);
    } else {
      return "<" + type_name(typeid(typename T::element_type)) + ">";
    }
  } else {
    return "<" + type_name(typeid(T)) + ">";
  }
}
}  // namespace vlm_value_detail

class VLMValue {
 public:
  VLMValue() = default;
  VLMValue(std::nullopt_t) {}  // NOLINT: absent
  VLMValue(std::nullptr_t) {}  // NOLINT: absent

  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, VLMValue> && !std::is_same_v<std::decay_t<T>, std::nullopt_t> &&
             !std::is_same_v<std::decay_t<T>, std::nullptr_t> && std::is_copy_constructible_v<std::decay_t<T>>)
  VLMValue(T&& value) {  // NOLINT: implicit on purpose, so that finish(42, …) reads well
    using D = std::decay_t<T>;
    if constexpr (vlm_value_detail::is_optional<D>::value) {
      if (value.has_value()) *this = VLMValue(*std::forward<T>(value));
    } else if constexpr (vlm_value_detail::is_shared_ptr<D>::value || std::is_pointer_v<D>) {
      if (value) store<D>(std::forward<T>(value));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_array_v<std::remove_reference_t<T>>) {
      store<std::string>(std::string(value));
    } else {
      store<D>(std::forward<T>(value));
    }
  }
  // Texts given as literals are kept as std::string.
  VLMValue(const char* text) {  // NOLINT
    if (text) store<std::string>(std::string(text));
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // The value when it holds exactly a T, else nullptr.
  template <class T>
  const T* get() const {
    return value_ && *type_ == typeid(T) ? static_cast<const T*>(value_.get()) : nullptr;
  }
  template <class T>
  bool is() const {
    return get<T>() != nullptr;
  }
  // A copy of the value when it holds a T.
  template <class T>
  std::optional<T> as() const {
    if (const T* v = get<T>()) return *v;
    return std::nullopt;
  }

  bool is_list() const { return is<VLMValueList>(); }
  const VLMValueList* list() const { return get<VLMValueList>(); }

  // typeid(void) when absent.
  const std::type_info& type() const { return value_ ? *type_ : typeid(void); }

  // See the header comment; "nil" when absent.
  std::string text() const { return value_ ? text_(value_.get()) : std::string("nil"); }

 private:
  template <class D, class T>
  void store(T&& value) {
    value_ = std::make_shared<const D>(std::forward<T>(value));
    type_ = &typeid(D);
    text_ = &vlm_value_detail::text_of<D>;
  }

  // Never changed once made, so copies share it: a result handed from operation to operation
  // costs a count, however large it is.
  std::shared_ptr<const void> value_;
  const std::type_info* type_ = nullptr;
  std::string (*text_)(const void*) = nullptr;
};

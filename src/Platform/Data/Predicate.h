// Fetch predicates, built in code and compiled to SQL with bound parameters:
//
//   using namespace nova::data;
//   Predicate p = Key("folder") == folder && Key("action_removed") == 0 &&
//                 Key("thread.is_thread_trash") == 0;                    // key paths through to-one
//   Key("mail").contains("josé", fold_case_diacritics)                  // CONTAINS[cd]
//   Key("gmailMessageId").in({"a1", "b2"})                               // IN
//   Key("folders").any(Key("folderType") == 2)                           // ANY over a to-many
//   Key("messages").count() > 3                                          // @count
//   !(Key("subject").begins_with("Re:"))                                  // NOT
//
// Comparisons follow two-valued logic: an absent value equals only nil, differs from every value
// and is neither smaller nor larger than anything; NOT is the exact complement.
#pragma once

#include "Platform/Data/Object.h"
#include "Platform/Data/Value.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nova::data {

// String comparison options (combine with |).
enum StringOptions : unsigned {
  exact = 0,
  fold_case = 1,        // [c]
  fold_diacritics = 2,  // [d]
  fold_case_diacritics = 3,
};

// A value a predicate compares with.
class Argument {
 public:
  struct Decimal {
    std::uint64_t value;
  };
  using Variant = std::variant<std::monostate, std::int64_t, Decimal, double, bool, std::string, Bytes, Date, ObjectId>;

  Argument(std::nullptr_t) {}  // NOLINT: nil
  Argument(bool v) : v_(v) {}  // NOLINT
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Argument(T v) {  // NOLINT
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
      v_ = Decimal{v};
    } else {
      v_ = static_cast<std::int64_t>(v);
    }
  }
  Argument(double v) : v_(v) {}              // NOLINT
  Argument(std::string v) : v_(std::move(v)) {}  // NOLINT
  Argument(std::string_view v) : v_(std::string(v)) {}  // NOLINT
  Argument(const char* v) : v_(std::string(v)) {}  // NOLINT
  Argument(Bytes v) : v_(std::move(v)) {}  // NOLINT
  Argument(Date v) : v_(v) {}  // NOLINT
  Argument(ObjectId v) : v_(v) {}  // NOLINT
  Argument(const Object& o) : v_(o ? o.id() : ObjectId{}) {  // NOLINT: a null handle compares as nil
    if (!o) v_ = std::monostate{};
  }
  // Entity classes that wrap an Object.
  template <class T>
    requires requires(const T& t) {
      { t.object() } -> std::convertible_to<Object>;
    }
  Argument(const T& entity) : Argument(static_cast<Object>(entity.object())) {}  // NOLINT

  const Variant& value() const { return v_; }

 private:
  Variant v_;
};

enum class CompareOp : std::uint8_t { eq, ne, lt, le, gt, ge, in, begins_with, contains };

class Predicate {
 public:
  struct Node;
  // A predicate that holds for every object.
  Predicate();
  static Predicate constant(bool value);

  friend Predicate operator&&(const Predicate& a, const Predicate& b);
  friend Predicate operator||(const Predicate& a, const Predicate& b);
  friend Predicate operator!(const Predicate& p);

  const Node& node() const { return *node_; }
  explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

 private:
  std::shared_ptr<const Node> node_;
};

class CountKey;

class Key {
 public:
  explicit Key(std::string path) : path_(std::move(path)) {}
  // The object itself (inside any(): the member).
  static Key self() { return Key(std::string()); }
  const std::string& path() const { return path_; }

  Predicate operator==(const Argument& v) const { return compare(CompareOp::eq, v); }
  Predicate operator!=(const Argument& v) const { return compare(CompareOp::ne, v); }
  Predicate operator<(const Argument& v) const { return compare(CompareOp::lt, v); }
  Predicate operator<=(const Argument& v) const { return compare(CompareOp::le, v); }
  Predicate operator>(const Argument& v) const { return compare(CompareOp::gt, v); }
  Predicate operator>=(const Argument& v) const { return compare(CompareOp::ge, v); }

  Predicate equals(const std::string& text, unsigned options) const;
  Predicate in(std::vector<Argument> values, unsigned options = exact) const;
  Predicate begins_with(const std::string& text, unsigned options = exact) const;
  Predicate contains(const std::string& text, unsigned options = exact) const;
  Predicate is_null() const { return compare(CompareOp::eq, nullptr); }
  Predicate is_not_null() const { return compare(CompareOp::ne, nullptr); }

  // To-many key paths.
  Predicate any(const Predicate& member) const;
  Predicate includes(const Argument& member) const;
  CountKey count() const;

 private:
  Predicate compare(CompareOp op, const Argument& v, unsigned options = exact) const;
  std::string path_;
};

class CountKey {
 public:
  explicit CountKey(std::string path) : path_(std::move(path)) {}
  Predicate operator==(std::int64_t n) const { return compare(CompareOp::eq, n); }
  Predicate operator!=(std::int64_t n) const { return compare(CompareOp::ne, n); }
  Predicate operator<(std::int64_t n) const { return compare(CompareOp::lt, n); }
  Predicate operator<=(std::int64_t n) const { return compare(CompareOp::le, n); }
  Predicate operator>(std::int64_t n) const { return compare(CompareOp::gt, n); }
  Predicate operator>=(std::int64_t n) const { return compare(CompareOp::ge, n); }

 private:
  Predicate compare(CompareOp op, std::int64_t n) const;
  std::string path_;
};

struct Predicate::Node {
  enum class Kind : std::uint8_t { constant, all_of, any_of, negation, compare, any, includes, count };
  Kind kind = Kind::constant;
  bool constant = true;
  std::vector<Predicate> children;  // all_of, any_of, negation (one), any (one: the member predicate)
  std::string key_path;
  CompareOp op = CompareOp::eq;
  unsigned options = exact;
  std::vector<Argument> arguments;  // compare: one (in: any number); includes: one
  std::int64_t count = 0;
};

}  // namespace nova::data

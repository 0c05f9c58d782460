#include "gmail/SearchQuery.h"

#include "core/Encoding.h"
#include "gmail/MessagePayload.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace nova::google_fake {

struct SearchQuery::Node {
  enum class Kind { all, any, negate, term } kind = Kind::term;
  std::vector<std::shared_ptr<const Node>> children;
  std::string op;     // the operator of a term ("" for plain words)
  std::string value;  // its value, quotes removed
};

namespace {

using Node = SearchQuery::Node;
using NodePtr = std::shared_ptr<const Node>;

bool is_word_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool contains_words(const std::vector<std::string>& haystack, const std::vector<std::string>& needle) {
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  }
  return false;
}

bool has_label(const SearchSubject& subject, const std::string& id) {
  return std::find(subject.label_ids.begin(), subject.label_ids.end(), id) != subject.label_ids.end();
}

// System labels by the names that in:, label: and is: take.
std::optional<std::string> system_label(const std::string& value) {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"inbox", "INBOX"},   {"sent", "SENT"},   {"draft", "DRAFT"},     {"drafts", "DRAFT"},
      {"spam", "SPAM"},     {"trash", "TRASH"}, {"starred", "STARRED"}, {"important", "IMPORTANT"},
      {"unread", "UNREAD"}, {"chat", "CHAT"},   {"chats", "CHAT"},
  };
  for (const auto& [name, id] : names) {
    if (name == value) return id;
  }
  return std::nullopt;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::optional<std::string> category_label(const std::string& value) {
  if (value == "primary" || value == "personal") return "CATEGORY_PERSONAL";
  for (const char* name : {"social", "promotions", "updates", "forums"}) {
    if (value == name) return "CATEGORY_" + upper(name);
  }
  return std::nullopt;
}

// Seconds since 1970 of "1700000000", "2024/03/05" or "2024-3-5" (midnight UTC).
std::optional<std::int64_t> parse_time(const std::string& value) {
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (value.size() > 12) return std::nullopt;
    return std::stoll(value);
  }
  int year = 0, month = 0, day = 0;
  char sep1 = 0, sep2 = 0;
  if (std::sscanf(value.c_str(), "%d%c%d%c%d", &year, &sep1, &month, &sep2, &day) != 5) return std::nullopt;
  if (sep1 != sep2 || (sep1 != '/' && sep1 != '-') || month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  return static_cast<std::int64_t>(timegm(&tm));
}

// "3d", "2m", "1y" as seconds.
std::optional<std::int64_t> parse_age(const std::string& value) {
  if (value.size() < 2) return std::nullopt;
  const char unit = value.back();
  const std::string number = value.substr(0, value.size() - 1);
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) || number.size() > 6) {
    return std::nullopt;
  }
  const std::int64_t n = std::stoll(number);
  switch (unit) {
    case 'd': return n * 86400;
    case 'm': return n * 30 * 86400;
    case 'y': return n * 365 * 86400;
    default: return std::nullopt;
  }
}

struct Token {
  enum class Kind { open, close, negate, or_word, term } kind;
  std::string op, value;
};

const std::vector<std::string>& known_operators() {
  static const std::vector<std::string> ops = {"from",  "to",    "cc",         "bcc",        "subject",     "label",
                                               "in",    "is",    "has",        "category",   "before",      "after",
                                               "older", "newer", "older_than", "newer_than", "rfc822msgid", "filename"};
  return ops;
}

std::vector<Token> lex(std::string_view q) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < q.size()) {
    const char c = q[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Token::Kind::open : Token::Kind::close, {}, {}});
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < q.size() && q[i + 1] != ' ' && q[i + 1] != '-') {
      tokens.push_back({Token::Kind::negate, {}, {}});
      ++i;
      continue;
    }
    // A term runs to the next blank or parenthesis; quoted stretches may hold both.
    std::string text;
    while (i < q.size() && q[i] != ' ' && q[i] != '\t' && q[i] != '(' && q[i] != ')') {
      if (q[i] == '"') {
        const auto close = q.find('"', i + 1);
        const auto end = close == std::string_view::npos ? q.size() : close;
        text += q.substr(i + 1, end - i - 1);
        i = close == std::string_view::npos ? q.size() : close + 1;
        continue;
      }
      text += q[i++];
    }
    if (text == "OR" || text == "|") {
      tokens.push_back({Token::Kind::or_word, {}, {}});
      continue;
    }
    if (text == "AND") continue;
    Token token{Token::Kind::term, {}, text};
    const auto colon = text.find(':');
    if (colon != std::string::npos && colon > 0) {
      const std::string op = ascii_lower(text.substr(0, colon));
      const auto& ops = known_operators();
      if (std::find(ops.begin(), ops.end(), op) != ops.end()) {
        token.op = op;
        token.value = text.substr(colon + 1);
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, std::int64_t now_ms) : tokens_(std::move(tokens)), now_ms_(now_ms) {}

  NodePtr parse_all() {
    auto node = parse_and();
    while (pos_ < tokens_.size()) {  // stray closing parentheses: skip them and go on
      ++pos_;
      auto more = parse_and();
      auto both = std::make_shared<Node>();
      both->kind = Node::Kind::all;
      both->children = {node, more};
      node = both;
    }
    return node;
  }

  bool reaches_spam_trash = false;

 private:
  NodePtr parse_and() {
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::all;
    while (pos_ < tokens_.size() && tokens_[pos_].kind != Token::Kind::close) {
      if (tokens_[pos_].kind == Token::Kind::or_word) {  // a leading or doubled OR
        ++pos_;
        continue;
      }
      node->children.push_back(parse_or());
    }
    return node;
  }

  NodePtr parse_or() {
    auto first = parse_unary();
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != Token::Kind::or_word) return first;
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::any;
    node->children.push_back(first);
    while (pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::or_word) {
      ++pos_;
      if (pos_ >= tokens_.size() || tokens_[pos_].kind == Token::Kind::close) break;
      node->children.push_back(parse_unary());
    }
    return node;
  }

  NodePtr parse_unary() {
    const Token& token = tokens_[pos_++];
    switch (token.kind) {
      case Token::Kind::negate: {
        ++negations_;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::negate;
        node->children.push_back(pos_ < tokens_.size() ? parse_unary() : std::make_shared<Node>());
        --negations_;
        return node;
      }
      case Token::Kind::open: {
        auto node = parse_and();
        if (pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::close) ++pos_;
        return node;
      }
      default: return make_term(token);
    }
  }

  NodePtr make_term(const Token& token) {
    auto node = std::make_shared<Node>();
    node->op = token.op;
    node->value = token.value;
    const std::string value = ascii_lower(token.value);
    if ((node->op == "in" || node->op == "label") && negations_ % 2 == 0 &&
        (value == "spam" || value == "trash" || value == "anywhere")) {
      reaches_spam_trash = true;
    }
    if (node->op == "before" || node->op == "after" || node->op == "older" || node->op == "newer") {
      if (auto seconds = parse_time(token.value)) {
        node->value = std::to_string(*seconds);
      } else {
        node->op.clear();  // not a date: searched as a word, as Gmail does
        node->value = token.op + ":" + token.value;
      }
    } else if (node->op == "older_than" || node->op == "newer_than") {
      if (auto age = parse_age(value)) {
        node->op = node->op == "older_than" ? "before" : "after";
        node->value = std::to_string(now_ms_ / 1000 - *age);
      } else {
        node->op.clear();
        node->value = token.op + ":" + token.value;
      }
    }
    return node;
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int negations_ = 0;
  std::int64_t now_ms_;
};

bool label_matches(const std::string& raw_value, const SearchSubject& subject, const LabelLookup& labels) {
  const std::string value = ascii_lower(raw_value);
  if (value == "anywhere") return true;
  if (auto id = system_label(value)) return has_label(subject, *id);
  for (const auto& id : labels(raw_value)) {
    if (has_label(subject, id)) return true;
  }
  return false;
}

bool term_matches(const Node& node, const SearchSubject& subject, const LabelLookup& labels) {
  const ParsedMessage& m = subject.parsed;
  const std::string& op = node.op;
  const std::string value = ascii_lower(node.value);
  auto in_text = [&](const std::string& text) { return contains_words(words_of(text), words_of(node.value)); };
  if (op.empty()) {
    if (words_of(node.value).empty()) return true;
    if (in_text(m.subject) || in_text(m.from) || in_text(m.to) || in_text(m.cc) || in_text(m.body_text)) return true;
    for (const auto& name : m.filenames) {
      if (in_text(name)) return true;
    }
    return false;
  }
  if (op == "from") return in_text(m.from);
  if (op == "to") return in_text(m.to) || in_text(m.cc) || in_text(m.bcc);
  if (op == "cc") return in_text(m.cc);
  if (op == "bcc") return in_text(m.bcc);
  if (op == "subject") return in_text(m.subject);
  if (op == "filename") {
    for (const auto& name : m.filenames) {
      if (in_text(name) || ascii_lower(name) == value) return true;
    }
    return false;
  }
  if (op == "label" || op == "in") return label_matches(node.value, subject, labels);
  if (op == "is") {
    if (value == "unread") return has_label(subject, "UNREAD");
    if (value == "read") return !has_label(subject, "UNREAD");
    if (value == "starred") return has_label(subject, "STARRED");
    if (value == "important") return has_label(subject, "IMPORTANT");
    return false;
  }
  if (op == "has") {
    if (value == "attachment") return m.has_attachment();
    if (value == "userlabels" || value == "nouserlabels") {
      const bool any = std::any_of(subject.label_ids.begin(), subject.label_ids.end(),
                                   [](const std::string& id) { return id.rfind("Label_", 0) == 0; });
      return value == "userlabels" ? any : !any;
    }
    return false;
  }
  if (op == "category") {
    const auto id = category_label(value);
    return id && has_label(subject, *id);
  }
  if (op == "before" || op == "older") return subject.internal_date_ms < std::stoll(node.value) * 1000;
  if (op == "after" || op == "newer") return subject.internal_date_ms >= std::stoll(node.value) * 1000;
  if (op == "rfc822msgid") {
    std::string id = trim(node.value);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    return !id.empty() && id == m.message_id;
  }
  return false;
}

bool evaluate(const Node& node, const SearchSubject& subject, const LabelLookup& labels) {
  switch (node.kind) {
    case Node::Kind::all:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](const NodePtr& child) { return evaluate(*child, subject, labels); });
    case Node::Kind::any:
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](const NodePtr& child) { return evaluate(*child, subject, labels); });
    case Node::Kind::negate: return !evaluate(*node.children.front(), subject, labels);
    case Node::Kind::term: return term_matches(node, subject, labels);
  }
  return false;
}

}  // namespace

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (unsigned char c : text) {
    if (is_word_byte(c)) {
      current += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

SearchQuery SearchQuery::parse(std::string_view query, std::int64_t now_ms) {
  Parser parser(lex(query), now_ms);
  SearchQuery result;
  result.root_ = parser.parse_all();
  result.reaches_spam_trash_ = parser.reaches_spam_trash;
  return result;
}

bool SearchQuery::matches(const SearchSubject& subject, const LabelLookup& labels) const {
  return evaluate(*root_, subject, labels);
}

}  // namespace nova::google_fake

// The subset of Gmail's search syntax that a mail client sends: words and quoted phrases,
// from: to: cc: bcc: subject: filename:, label: in: is: has: category:, before: after:
// (epoch seconds or dates) and older_than: newer_than:, rfc822msgid:, with "-" for not,
// OR, and parentheses. Words match whole words without regard to case, as Gmail's do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nova::google_fake {

struct ParsedMessage;

// One message as the query sees it.
struct SearchSubject {
  const ParsedMessage& parsed;
  const std::vector<std::string>& label_ids;
  std::int64_t internal_date_ms;
};

// The label ids that a label: or in: value names (a user label's name, a label id).
using LabelLookup = std::function<std::vector<std::string>(const std::string& value)>;

class SearchQuery {
 public:
  // An empty or blank query matches everything.
  static SearchQuery parse(std::string_view query, std::int64_t now_ms);

  bool matches(const SearchSubject& subject, const LabelLookup& labels) const;
  // True when the query asks for spam or trash itself (in:spam, label:trash, in:anywhere), which
  // lifts the default exclusion of those two labels.
  bool reaches_spam_trash() const { return reaches_spam_trash_; }

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
  bool reaches_spam_trash_ = false;
};

// The lower-cased words of a text: runs of letters and digits (any non-ASCII byte counts as a
// letter), split at everything else.
std::vector<std::string> words_of(std::string_view text);

}  // namespace nova::google_fake

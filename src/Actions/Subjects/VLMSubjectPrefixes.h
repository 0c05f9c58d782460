// The subject prefixes that mail programs in many languages write before a reply's or a
// forward's subject, so that a reply to "AW: plan" gets no second prefix. Both lists are made
// once (safely against concurrent first calls) and never change; "vs:" and "aw:" stand in both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace VLMSubjectPrefixes {

// 18 entries, colon included, in the order they are tried.
const std::vector<std::string>& forward_prefixes();
// 17 entries ("sv:" stands twice; "關於/关于:" is one entry naming two spellings).
const std::vector<std::string>& reply_prefixes();

// Whether the subject begins with one of the list's entries, both lower-cased by Unicode's
// default mapping (so "İlt:" matches "İLT: x"); an entry with a slash before its colon stands
// for each of its spellings ("關於/关于:" matches "關於:" and "关于:"). The list is walked in
// order and the walk stops at the first match.
bool begins_with_prefix(std::string_view subject, const std::vector<std::string>& prefixes);

inline bool is_reply(std::string_view subject) { return begins_with_prefix(subject, reply_prefixes()); }
inline bool is_forward(std::string_view subject) { return begins_with_prefix(subject, forward_prefixes()); }

}  // namespace VLMSubjectPrefixes

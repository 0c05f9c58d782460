// The text side of a recipient row: what a token field holds (finished addresses and text still
// being typed), how typed text becomes addresses, and which of the objects the caret is in.
// Pure functions, no widgets.
#pragma once

#include "Actions/Records/VLMComposerAddress.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One object of a token field: a finished token or typed text.
using VLMRecipientToken = std::variant<VLMComposerAddress, std::string>;
using VLMRecipientTokens = std::vector<VLMRecipientToken>;

class VLMRecipientTokenizer {
 public:
  VLMRecipientTokenizer() = delete;

  // Blanks and tabs off both ends (line breaks stay).
  static std::string trim_blanks(std::string_view text);
  static std::string lower(std::string_view text);

  // One address: "Name <mail>" (name and mail lower-cased) or a bare mail (empty name); none
  // for a blank text. The form of the mail is not checked.
  static std::optional<VLMComposerAddress> parse_address(std::string_view text);
  // A typed text as addresses, in order: it is cut only at one separator, the first of ",",
  // ";", CR, LF and tab (in that order) that it holds ("," when none); empty pieces are skipped.
  static std::vector<VLMComposerAddress> addresses_of_text(std::string_view text);
  // The objects to keep: addresses unchanged, each text replaced by its addresses.
  static std::vector<VLMComposerAddress> tokenize(const VLMRecipientTokens& objects);

  // The object the caret is in, counting an address as one character and a text by its
  // characters; `caret` is the caret's place in those units. One object or none gives 0; past
  // the last object, the count of objects.
  static std::size_t edited_token_index(const VLMRecipientTokens& objects, std::size_t caret);
  // The text of that object, when it is a text inside the list.
  static std::optional<std::string> edited_token_text(const VLMRecipientTokens& objects, std::size_t caret);
  // The addresses of the objects, in order (typed text left out).
  static std::vector<VLMComposerAddress> addresses(const VLMRecipientTokens& objects);
};

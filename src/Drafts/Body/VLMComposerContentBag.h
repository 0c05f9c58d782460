// The inputs of one rendered draft body (one bag per rendering). It holds store entities: make it
// and render it inside their transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <optional>
#include <string>

class VLMComposerContentBag {
 public:
  // Type new, style html, no texts and no source message; the signature given, else the
  // sender's own (VLMSignatureUtility::account_signature).
  static VLMComposerContentBag init(const VLMAccount& sender, const VLMSignature& signature = VLMSignature());

  composer_type composer_typex = composer_type::new_message;
  composer_style composer_stylex = composer_style::html;
  // Takes the place of the attribution line and the quote of a reply or forward.
  std::optional<std::string> initial_text;
  std::optional<std::string> html;  // of the source message, or of the re-opened draft
  std::optional<std::string> custom_html;
  std::optional<std::string> text;  // plain text of the source message, or of the re-opened draft
  VLMMessage reply_message;         // the source message, or a null handle
  VLMAccount sender;                // an account or an alias
  VLMSignature signature;           // or a null handle
};

// A body's content as chosen from a message: HTML or plain text.
struct VLMComposerContentRender {
  std::string content;
  bool is_html = false;
};

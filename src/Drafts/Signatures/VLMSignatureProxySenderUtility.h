// What the saving of a draft and of a signature share about inline images.
#pragma once

#include "Actions/Records/VLMComposerAttachment.h"
#include "Platform/Html/HtmlDocument.h"

#include <vector>

class VLMSignatureProxySenderUtility {
 public:
  VLMSignatureProxySenderUtility() = delete;

  // The attachments, in order, that no img of the page names (its src, behind the asset prefix
  // or not, is the attachment's name). Throws what the page's img lookup throws.
  static std::vector<VLMComposerAttachment> unreferenced_internal_attachments(
      const std::vector<VLMComposerAttachment>& attachments, nova::html::Document& document);
};

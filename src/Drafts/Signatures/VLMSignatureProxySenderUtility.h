// The editing side of signatures: the model of a signature with its editing folder (named
// after the signature inside the signature render folder, emptied each time a model is built)
// holding the editor page and copies of its inline images, and the storing of an edited model
// back into its row. Also what the saving of a draft and of a signature share about inline
// images.
#pragma once

#include "Actions/Records/VLMComposerAttachment.h"
#include "Drafts/Signatures/VLMSignatureProxySender.h"
#include "Platform/Data/Transaction.h"
#include "Platform/Html/HtmlDocument.h"
#include "Store/Entities/VLMEntities.h"

#include <memory>
#include <vector>

class VLMSignatureProxySenderUtility {
 public:
  VLMSignatureProxySenderUtility() = delete;

  // The attachments, in order, that no img of the page names (its src, behind the asset prefix
  // or not, is the attachment's name). Throws what the page's img lookup throws.
  static std::vector<VLMComposerAttachment> unreferenced_internal_attachments(
      const std::vector<VLMComposerAttachment>& attachments, nova::html::Document& document);

  // Inside the signature's transaction: the model with a fresh (emptied) editing folder, the
  // stored HTML sanitised (it may come from the server's send-as settings; a whole editor page
  // stored by earlier versions gives its editor's content) with its inline images pointing at
  // their copies as the model's html, and copies of its images. The editor writes the page
  // around it (VLMComposerProxyMessageUtility::write_render_html). Throws
  // render_error::missing_render_path without a signature render folder, the model's errors and
  // the file system's.
  static std::shared_ptr<VLMSignatureProxySender> create_signature_sender(const VLMSignature& signature);

  // Inside the save's transaction: the model's html (the editor's content) becomes the row's
  // HTML (parsed and written out, its inline images as "cid:" references) and text, with the
  // date of now; images no longer on the page are dropped from the model and from the row
  // (their files once the transaction commits), new ones become signature attachments. HTML the parser rejects is
  // stored as it is (logged "sync_singature cannot extract text from html "), the text then
  // unchanged. Throws the errors of the attachment records and of their file paths.
  static void sync_signature(const VLMSignature& signature, VLMSignatureProxySender& model,
                             nova::data::Transaction& transaction);
};

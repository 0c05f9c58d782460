// Building the editing model of a signature and storing an edited model back into its row.
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Formats/Mime/VLMMimeAttachment.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlText.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Widens the signature's pictures to the general attachment type that the shared composer helpers
// take.
std::vector<VLMAttachment> stored_pictures(const VLMSignature& signature) {
  std::vector<VLMAttachment> pictures;
  for (const VLMSignatureAttachment& picture : signature.signature_attachments()) pictures.push_back(picture);
  return pictures;
}

void log_extract_failure(const std::exception& error) {
  log_error(std::string("sync_singature cannot extract text from html ") + error.what());
}

}  // namespace

// Checks the render path before touching the disk, then makes the model, its folder, its page and
// its attachment copies. The order matters: the attachments are copied into the folder, which must
// exist and be empty by then.
std::shared_ptr<VLMSignatureProxySender> VLMSignatureProxySenderUtility::create_signature_sender(
    const VLMSignature& signature) {
  const auto& render_path = VLMConfig::shared().app_html_signature_path;
  if (!render_path || render_path->empty()) throw VLMError(render_error::missing_render_path);
  std::shared_ptr<VLMSignatureProxySender> model = VLMSignatureProxySender::init(signature);

  const fs::path folder = fs::path(*render_path) / vlm_safe_file_name(model->signature_shadow->zguid, "None");
  // Clears what an earlier editing of the same signature left, since the folder name depends only
  // on its zguid.
  fs::remove_all(folder);
  fs::create_directories(folder);
  model->set_composer_folder(folder);

  const std::vector<VLMAttachment> pictures = stored_pictures(signature);
  // The stored html passes through the safe fragment step before picture links are put in.
  std::string body = vlm_draft_safe_html::fragment(signature.signHtml().value_or(""));
  model->set_html(VLMHtmlRenderUtility::link_internal_attachments(body, *render_path, pictures, false, false));
  model->attachments() = VLMComposerProxyMessageUtility::copy_attachments(pictures, folder);
  return model;
}

// Stores the page in stages, each a fallback for the next: the raw html, then the parsed and
// serialized html, then the html linked to the stored attachments. When no document can be made,
// the raw html stays and signText keeps its old value.
void VLMSignatureProxySenderUtility::sync_signature(const VLMSignature& signature, VLMSignatureProxySender& model,
                                                    nova::data::Transaction& transaction) {
  signature.set_signHtml(model.html());
  signature.set_date(transaction.now());

  // Parsed with the viewer's nesting bound: a signature may be pasted from mail. One nested
  // deeper stands as its text, as the viewer shows such mail.
  std::optional<nova::html::Document> document;
  try {
    document.emplace(nova::html::Document::parse(model.html(), VLMConfig::shared().html_max_nesting));
  } catch (const nova::html::HtmlError& error) {
    log_extract_failure(error);
    // Only a page nested too deep is parsed again, from its text; other failures leave `document`
    // empty.
    if (error.kind() == nova::html::HtmlError::Kind::too_deep)
      document.emplace(nova::html::Document::parse(vlm_draft_safe_html::text(nova::html::text_of_markup(model.html()))));
  } catch (const std::exception& error) {
    log_extract_failure(error);
  }
  if (document) {
    // If serializing fails, the raw html stands; if only the text fails, the serialized html stays
    // with the old text.
    try {
      signature.set_signHtml(document->serialize());
      signature.set_signText(document->text());
    } catch (const std::exception& error) {
      log_extract_failure(error);
    }
  }

  // Without a document there is no telling which images the page uses, so none are dropped. With
  // internal images A and B, a plain attachment C and a page that shows only A, B is removed and C
  // stays.
  if (document) {
    std::vector<VLMComposerAttachment> internal;
    for (const VLMComposerAttachment& attachment : model.attachments())
      if (attachment.is_internal) internal.push_back(attachment);
    if (!internal.empty()) {
      const std::vector<VLMComposerAttachment> unused = unreferenced_internal_attachments(internal, *document);
      auto& list = model.attachments();
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const VLMComposerAttachment& a) {
                                  return std::find(unused.begin(), unused.end(), a) != unused.end();
                                }),
                 list.end());
    }
  }

  // New images are copied into the signature's folder of the account's file tree: made first.
  const bool adds = std::any_of(model.attachments().begin(), model.attachments().end(),
                                [](const VLMComposerAttachment& a) { return a.original_attachment_zguid.empty(); });
  // An empty original_attachment_zguid marks an attachment with no record yet; without one the
  // folder is not needed.
  if (adds) VLMPathUtility::create_signature_path(signature);
  // Runs after the pruning, so images gone from the page are not among those handed over to be
  // stored.
  const std::vector<VLMAttachment> kept = VLMComposerProxyMessageUtility::update_draft_attachments(
      signature, stored_pictures(signature), model.attachments(), transaction);
  std::vector<VLMSignatureAttachment> rows;
  // Casts the general attachments back to the signature's own type, which its relation takes.
  for (const VLMAttachment& attachment : kept) rows.push_back(VLMSignatureAttachment::cast(attachment.object()));
  signature.set_signature_attachments(rows);

  // Done last because the links need the records made above; it overwrites the html set earlier.
  if (document) {
    std::vector<VLMMimeAttachment> linked;
    for (const VLMAttachment& attachment : kept) linked.emplace_back(attachment);
    signature.set_signHtml(VLMMimeUtility::link_attachments_to_html(*document, linked));
  }
  const auto stored = signature.signHtml();
  log_verbose("signature.signHtml " + (stored ? *stored : std::string("none")));
}

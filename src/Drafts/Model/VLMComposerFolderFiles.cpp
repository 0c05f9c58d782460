/*
 * Turns a stored draft into a composer model with a folder of its own on disk, and fills that
 * folder. create_composer_message empties and remakes the folder, loads recipients and body into
 * the model and copies the draft's attachments in. prepare_attach adds a further file, packing a
 * directory first, and write_render_html writes the editor's page there. Both need the folder to
 * be set: without it the first returns nothing and the second throws. An attachment that cannot be
 * copied is left out and the rest go on.
 */
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMFileUrls.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Drafts/Body/VLMDraftEditorContent.h"
#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Drafts/Model/VLMComposerZipArchive.h"
#include "Platform/Data/Uuid.h"
#include "Platform/System/AtomicFile.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

// The template page must hold this text where the body goes; without it fill_template returns the
// page unchanged, with no body in it.
constexpr const char* content_marker = "#####CONTENT#####";

// Every marker replaced by the body in one pass: the body put in is never searched again.
std::string fill_template(const std::string& page, const std::string& body) {
  std::string out;
  const std::string marker = content_marker;
  // With a page of "a", marker, "b" and the body "x", the loop appends "a" and "x" and moves past
  // the marker; the tail "b" is added after the loop, giving "axb".
  std::size_t from = 0;
  for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, from)) {
    out.append(page, from, at - from).append(body);
    from = at + marker.size();
  }
  return out.append(page, from, std::string::npos);
}

// A free path for the name in the folder: one safe file name, numbered when taken; none when the
// result would not lie directly inside the folder.
std::optional<fs::path> free_target_in(const fs::path& folder, const std::string& name, const std::string& fallback) {
  const fs::path target = unique_file_url(folder / vlm_safe_file_name(name, fallback));
  // Paths are compared as written, so the folder must come without a trailing separator: "/c/d/"
  // does not equal "/c/d", the parent of a file in it.
  if (target.parent_path() != folder) return std::nullopt;
  return target;
}

std::string attachment_line(const VLMAttachment& attachment) {
  return "<VLMAttachment " + attachment.zguid() + " " + attachment.name().value_or("") + ">";
}

std::string upper_uuid_text() {
  std::string text = nova::data::uuid_text(nova::data::new_uuid());
  // The unsigned char parameter matters: std::toupper is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::vector<VLMComposerAddress> composer_addresses_of(const std::vector<VLMAddress>& addresses) {
  std::vector<VLMComposerAddress> out;
  for (const VLMAddress& address : addresses) {
    const auto mail = address.mail();
    // A row without mail cannot be shown in the composer, so the model's list can be shorter than
    // the draft's.
    if (!mail) {
      log_warn("create_composer_address missing mail <VLMAddress " + address.uniqueAddressId().value_or("") + ">");
      continue;
    }
    out.emplace_back(*mail, address.fullName().value_or(""));
  }
  return out;
}

}  // namespace

std::shared_ptr<VLMComposerProxyMessage> VLMComposerProxyMessageUtility::create_composer_message(
    const VLMLocalMessage& draft) {
  std::shared_ptr<VLMComposerProxyMessage> model = VLMComposerProxyMessage::init_with_draft(draft);
  const auto& render_path = VLMConfig::shared().app_html_composer_path;
  if (!render_path || render_path->empty()) throw VLMError(render_error::missing_render_path);
  const fs::path folder = fs::path(*render_path) / vlm_safe_file_name(model->zguid, "None");
  // Files of an earlier opening go first, or the new copies would find their names taken and be
  // numbered. Both calls throw on failure, and then no model is returned.
  fs::remove_all(folder);
  fs::create_directories(folder);
  model->set_composer_folder(folder);

  model->to = composer_addresses_of(draft.to());
  model->cc = composer_addresses_of(draft.cc());
  model->bcc = composer_addresses_of(draft.bcc());
  model->reply_to = composer_addresses_of(draft.replyTo());
  model->set_subject(draft.subject().value_or(""));

  // The stored HTML is cleaned before links into the composer folder are put in it.
  std::string body = vlm_draft_safe_html::document(draft.html().value_or(""));
  body = VLMHtmlRenderUtility::link_internal_attachments(
      body, folder.string(), VLMMessageUtility::filter_attachments(draft, raw_value(attachment_type_filter::not_external), 0),
      false, false);
  const VLMAccount sender = draft.sender();
  // The signature's pictures hang on the signature, not on the draft, so they need a second pass
  // over the body, made only when the sender uses signatures and the draft has one.
  if (sender && sender.useSignature() > 0 && draft.signature()) {
    std::vector<VLMAttachment> pictures;
    for (const VLMSignatureAttachment& picture : draft.signature().signature_attachments()) pictures.push_back(picture);
    body = VLMHtmlRenderUtility::link_internal_attachments(body, folder.string(), pictures, false, false);
  }
  model->set_html(std::move(body));
  model->attachments() = copy_attachments(draft.attachments(), folder);
  return model;
}

// Keeps the order and drops whatever could not be copied, so the model can hold fewer attachments
// than the draft.
std::vector<VLMComposerAttachment> VLMComposerProxyMessageUtility::copy_attachments(
    const std::vector<VLMAttachment>& attachments, const fs::path& folder) {
  std::vector<VLMComposerAttachment> out;
  for (const VLMAttachment& attachment : attachments)
    if (auto copy = copy_attachment(attachment, folder)) out.push_back(std::move(*copy));
  return out;
}

std::optional<VLMComposerAttachment> VLMComposerProxyMessageUtility::copy_attachment(const VLMAttachment& attachment,
                                                                                    const fs::path& folder) {
  fs::path source;
  try {
    source = VLMPathUtility::get_attachment_path(attachment);
  } catch (const std::exception& error) {
    log_error(std::string("create_composer_message cannot copy attachment ") + error.what());
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::exists(source, error)) return std::nullopt;
  const std::string unknown = vlm_localized("Unknow");
  const auto target = free_target_in(folder, attachment.name().value_or(unknown), unknown);
  if (!target) {
    log_error("create_composer_message cannot copy attachment " + attachment_line(attachment));
    return std::nullopt;
  }
  // The target was free: a file that came there since is not this attachment's, and the copy
  // fails rather than take it.
  fs::copy_file(source, *target, error);
  if (error) {
    log_error("create_composer_message cannot copy attachment " + error.message());
    return std::nullopt;
  }
  return composer_attachment_from_entity(attachment, *target);
}

std::optional<VLMComposerAttachment> VLMComposerProxyMessageUtility::composer_attachment_from_entity(
    const VLMAttachment& attachment, const fs::path& file) {
  if (attachment.downloaded() == 0) {
    log_warn("attachment not dowloaded " + attachment_line(attachment));
    return std::nullopt;
  }
  // An external value of 0 makes the attachment inline. The record's zguid goes along to tie the
  // copy to its record; a newly attached file has an empty one.
  return VLMComposerAttachment::init_with_url(file, attachment.external() == 0, true,
                                              attachment.contentId().value_or(""), attachment.is_signature() > 0,
                                              attachment.zguid());
}

// Returns the path to attach and whether it was written into the composer folder here. Anything
// but a directory comes back as given with false, as symlink_status does not follow a link to one.
// A directory is packed: "/x/photos/" loses its trailing separator, has the stem "photos" and
// becomes "photos.zip" with true.
std::optional<std::pair<fs::path, bool>> VLMComposerProxyMessageUtility::check_zip_folder(const fs::path& url,
                                                                                        const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(url, error))) return std::make_pair(url, false);
  fs::path trimmed = url;
  if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
  const std::string stem = trimmed.stem().string();
  // The root directory ends here: its stem is empty, so there is no name for the archive.
  if (stem.empty() || stem == "." || stem == "..") {
    log_warn("check_zip_folder no folder name");
    return std::nullopt;
  }
  const auto target = free_target_in(folder, stem + ".zip", "archive.zip");
  if (!target || !vlm_write_folder_zip(url, *target)) return std::nullopt;
  return std::make_pair(*target, true);
}

std::optional<VLMComposerAttachment> VLMComposerProxyMessageUtility::prepare_attach(
    const fs::path& url, bool is_inline, const std::optional<fs::path>& folder) {
  if (!folder) {
    log_warn("prepare_attach missing composer_folder");
    return std::nullopt;
  }
  const auto checked = check_zip_folder(url, *folder);
  if (!checked) {
    log_error("check_zip_folder fail");
    return std::nullopt;
  }
  fs::path file = checked->first;
  // An archive already lies in the folder; a plain file still has to be copied there, so that the
  // attachment points at the copy and not at the original.
  if (!checked->second) {
    const std::string last = url.filename().string();
    const auto target = free_target_in(*folder, last, "file");
    if (!target) {
      log_error("prepare_attach copy attachment " + url.string());
      return std::nullopt;
    }
    // As for the copies of stored attachments: never another file's place.
    std::error_code error;
    fs::copy_file(url, *target, error);
    if (error) {
      log_error("prepare_attach copy attachment " + error.message());
      return std::nullopt;
    }
    file = *target;
  }
  // An inline file gets a fresh uppercase UUID as its content id, any other file an empty one. The
  // zguid is empty because no record exists yet.
  return VLMComposerAttachment::init_with_url(file, is_inline, false, is_inline ? upper_uuid_text() : std::string(),
                                              false, std::string());
}

fs::path VLMComposerProxyMessageUtility::write_render_html(const VLMComposerMessageProtocol& model,
                                                           const PageFilter& finish) {
  return write_render_html(model, VLMHtmlManager::shared(), finish);
}

fs::path VLMComposerProxyMessageUtility::write_render_html(const VLMComposerMessageProtocol& model,
                                                           VLMHtmlManager& templates, const PageFilter& finish) {
  const auto& folder = model.composer_folder();
  if (!folder) throw VLMError(render_error::missing_render_path);
  // The name is fixed, so each call replaces the model's earlier page.
  const fs::path page = *folder / "composer_render.html";
  std::string html = templates.load_template(html_template_type::ComposerMac, true);
  // The template's tokens are filled before the text goes in: the text is never searched.
  if (finish) html = finish(std::move(html));
  nova::write_file_atomically(page, fill_template(html, vlm_draft_editor_content::of_html(model.html())));
  return page;
}

std::optional<VLMComposerAddress> VLMComposerProxyMessageUtility::create_composer_contact(const VLMContact& contact) {
  // A null contact is treated like one without mail: both are logged and give nothing.
  const auto mail = contact ? contact.mail() : std::nullopt;
  if (!mail) {
    log_warn("create_composer_contact missing mail <VLMContact " + (contact ? contact.zguid() : std::string("nil")) +
             ">");
    return std::nullopt;
  }
  return VLMComposerAddress(*mail, contact.fullName().value_or(""));
}

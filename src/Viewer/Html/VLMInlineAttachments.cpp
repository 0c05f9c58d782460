// Inline images of a message's HTML pointed at local copies, image tiles, and the copies of
// attachment files beside a page.
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlSerializer.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Platform/System/AtomicFile.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Store/Shadows/VLMAttachmentShadow.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMLocalized.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
using nova::html::escape_html;
using nova::html::TemplateValues;

namespace {

constexpr const char* no_name = "no_name";

std::string error_text(const std::exception& error) {
  if (const auto* vlm = dynamic_cast<const VLMError*>(&error)) return vlm->text();
  return error.what();
}

// Whether the copy at `target` is the source as it is now: same size and modification time.
bool copy_is_current(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return false;
  const auto source_size = fs::file_size(source, ec);
  if (ec) return false;
  const auto target_size = fs::file_size(target, ec);
  if (ec || source_size != target_size) return false;
  const auto source_time = fs::last_write_time(source, ec);
  if (ec) return false;
  const auto target_time = fs::last_write_time(target, ec);
  return !ec && source_time == target_time;
}

// Copies the source to the target (its folder made first) unless the copy there is current; the
// copy takes the source's modification time, so the next render knows it. Throws on failure.
void refresh_copy(const fs::path& source, const fs::path& target) {
  if (copy_is_current(source, target)) return;
  fs::create_directories(target.parent_path());
  try {
    nova::copy_file_atomically(source, target);
  } catch (const std::system_error& error) {
    throw VLMError::foreign("std::filesystem", error.code().value(), error.code().message() + ": " + target.string());
  }
  fs::last_write_time(target, fs::last_write_time(source));
}

std::string safe_name(const std::string& name) { return vlm_safe_file_name(name, no_name); }

// The first HTML img of the page whose source is "cid:" followed by exactly `name`.
nova::html::Node* image_named(nova::html::Document& page, const std::string& name) {
  const std::string source = "cid:" + name;
  for (nova::html::Node* image : page.select("img"))
    if (image->is_html("img") && image->attribute("src") == source) return image;
  return nullptr;
}

// The page written out in the form its text came in: the content of the body, or the body
// element itself when it carries attributes (a draft's body keeps its own).
std::string body_html(nova::html::Document& page) {
  const nova::html::Node* body = page.body();
  if (!body) return page.serialize();
  if (!body->attributes().empty()) return nova::html::outer_html(*body);
  std::string html;
  for (const nova::html::Node* child : body->children()) html += nova::html::outer_html(*child);
  return html;
}

}  // namespace

std::string VLMHtmlRenderUtility::attachment_link(const std::string& zguid) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(zguid.data()), zguid.size());
  std::string link = std::string("novaattachment://") + encoded;
  g_free(encoded);
  return link;
}

std::string VLMHtmlRenderUtility::page_id(const std::string& zguid) {
  std::string id = zguid;
  std::replace(id.begin(), id.end(), '-', '_');
  return id;
}

std::string VLMHtmlRenderUtility::page_copy_path(const std::string& zguid, const std::string& name) {
  return safe_name(page_id(zguid)) + "/" + safe_name(name);
}

std::string VLMHtmlRenderUtility::image_source(const std::string& relative_path) {
  gchar* escaped = g_uri_escape_string(relative_path.c_str(), "/", FALSE);
  std::string source(escaped);
  g_free(escaped);
  return source;
}

nova::html::Node* VLMHtmlRenderUtility::look_for_internal_attachment(nova::html::Document& page,
                                                                   const VLMAttachment& attachment) {
  fs::path stored;
  try {
    stored = VLMPathUtility::get_attachment_path(attachment);
  } catch (const std::exception& error) {
    log_error("look_for_internal_attachment " + error_text(error));
    return nullptr;
  }
  if (nova::html::Node* image = image_named(page, attachment.contentId().value_or("cid"))) return image;
  return image_named(page, stored.filename().string());
}

std::string VLMHtmlRenderUtility::image_attachment_tile(const std::string& zguid, const std::string& name,
                                                        const std::string& image_source) {
  const std::string tile = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateMessageImageAttachment, false);
  TemplateValues values;
  values.set("#ATTACHMENT_PATH#", escape_html(image_source))
      .set("#ATTACHMENT_NAME#", escape_html(name))
      .set("#SNIPX#", attachment_link(zguid))
      .set("#ATTACHMENTGUID#", page_id(zguid));
  return values.fill(tile);
}

std::string VLMHtmlRenderUtility::link_internal_attachments(const std::string& html, const std::string& folder,
                                                            const std::vector<VLMAttachment>& attachments,
                                                            bool append_unreferenced, bool copy_files,
                                                            vlm_attachment_layout layout) {
  // The references are found and changed on the parsed page, never in its text: a sender names
  // both an image's source and the part's content id, and either may hold quotes or markup. The
  // page is parsed once, and only when an attachment is looked for in it.
  std::optional<nova::html::Document> page;
  bool unparsable = false;
  const auto parsed = [&]() -> nova::html::Document* {
    if (!page && !unparsable) {
      try {
        page.emplace(nova::html::Document::parse(html));
      } catch (const std::exception& error) {
        unparsable = true;
        log_error("link_internal_attachments " + error_text(error));
      }
    }
    return page ? &*page : nullptr;
  };
  bool linked_any = false;
  std::string tiles;
  for (const VLMAttachment& attachment : attachments) {
    const std::string zguid = attachment.zguid();
    if (zguid.empty()) continue;
    const std::string name = attachment.name().value_or(vlm_viewer_localized("Unknow"));
    fs::path stored;
    try {
      stored = VLMPathUtility::get_attachment_path(attachment);
    } catch (const std::exception& error) {
      log_error("cycling internal attachment " + name + " " + error_text(error));
      continue;
    }
    const std::string relative = layout == vlm_attachment_layout::page_folders
                                     ? page_copy_path(zguid, attachment.name().value_or(VLMAttachmentShadow::unnamed))
                                     : safe_name(name);
    std::string source = image_source(relative);
    if (copy_files) {
      std::error_code ec;
      if (fs::exists(stored, ec)) {
        try {
          const fs::path copy = fs::path(folder) / relative;
          if (layout == vlm_attachment_layout::page_folders) {
            refresh_copy(stored, copy);
          } else if (!fs::exists(copy, ec)) {
            nova::copy_file_atomically(stored, copy);
          }
        } catch (const std::exception& error) {
          log_error("cycling internal attachment " + name + " " + error_text(error));
          continue;
        }
        if (attachment.downloaded() == 0) source = spinner_source;
      } else {
        log_warn("missing internal attachment " + stored.string());
        source = spinner_source;
      }
    }

    nova::html::Document* document = parsed();
    if (nova::html::Node* image = document ? look_for_internal_attachment(*document, attachment) : nullptr) {
      image->set_attribute("src", source);
      image->set_attribute("id", "ATTACH_" + page_id(zguid));
      linked_any = true;
      continue;
    }
    if (attachment.uti().value_or("").rfind("text", 0) == 0) continue;
    if (!append_unreferenced) continue;
    try {
      tiles += image_attachment_tile(zguid, name, source);
    } catch (const std::exception& error) {
      log_error("cycling internal attachment " + name + " " + error_text(error));
    }
  }
  // Our tiles follow the message's HTML, as our template writes them.
  return (linked_any ? body_html(*page) : html) + tiles;
}

bool VLMHtmlRenderUtility::copy_image_attach(const VLMAttachmentShadow& attachment, const std::string& folder) {
  const fs::path source(attachment.path);
  const fs::path target = fs::path(folder) / page_copy_path(attachment.zguid, attachment.name);
  if (target == source) return true;
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    log_warn("mssing external attachment " + attachment.path);
    return false;
  }
  try {
    refresh_copy(source, target);
  } catch (const std::exception& error) {
    log_error("copy_image_attach attachment " + attachment.name + " " + error_text(error));
    return false;
  }
  return true;
}

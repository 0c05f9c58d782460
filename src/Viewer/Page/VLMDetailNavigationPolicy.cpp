/*
 * Decides each navigation by trying the attachment link first, then the page itself, then links
 * the user clicked. An attachment link is decoded to a zguid and looked up in the store inside one
 * read; the shadow references found there are carried out of it to the export. Whatever no step
 * allows ends as a cancel, so a failed decode or lookup needs no handling of its own.
 */
#include "Viewer/Page/VLMDetailNavigationPolicy.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Platform/Web/PageCall.h"
#include "Store/Files/VLMSafeFileName.h"
#include "Viewer/Page/VLMDetailPageDelegate.h"

#include <glib.h>

#include <exception>
#include <filesystem>
#include <system_error>

using nova::web::NavigationDecision;
using nova::web::NavigationRequest;

namespace {

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool begins_with(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The scheme of a URL, lower-cased ("" when it has none).
std::string url_scheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char c : scheme) {
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  for (char& c : scheme) c = g_ascii_tolower(c);
  return scheme;
}

constexpr std::string_view kAttachmentPrefix = "novaattachment://";

// The base64 an attachment link carries: its host, or its path when the host is empty.
std::string attachment_link_text(const std::string& url) {
  std::string rest = url.substr(kAttachmentPrefix.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  const auto slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  if (!host.empty() || slash == std::string::npos) return host;
  return rest.substr(slash + 1);
}

// The user asked for it: a click on a link, or a new window a click asked for.
bool clicked(const NavigationRequest& request) {
  if (!request.user_gesture || request.redirect || request.main_frame) return false;
  return request.new_window || request.type == NavigationRequest::Type::link_clicked;
}

// The page's own URL, or a fragment of it.
bool is_own_page(const std::string& url, const std::string& page_url) {
  if (page_url.empty()) return false;
  // The "#" must follow directly, or a longer URL that merely starts with the page's would pass as
  // the page.
  return url == page_url || (begins_with(url, page_url) && url[page_url.size()] == '#');
}

void export_attachment(const VLMDetectedAttachment& found, VLMDetailPageDelegate* delegate) {
  if (!found.message) return;
  const auto& temp = VLMConfig::shared().app_custom_temp_path;
  if (!temp) return;
  // The zguid comes from the store, so it is made a safe file name before it becomes part of a
  // path; without one the folder is "Message".
  const std::string name = found.message_zguid && !found.message_zguid->empty() ? *found.message_zguid : "Message";
  const std::filesystem::path folder = std::filesystem::path(*temp) / vlm_safe_file_name(name, "Message");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A folder that cannot be made is only logged; the delegate is still asked to fetch.
  if (error) log_error("detect_nova_attachment createDirectory " + error.message());
  if (delegate) delegate->fetch_detail_message_attachments_op(found.message, folder);
}

}  // namespace

std::optional<VLMDetectedAttachment> VLMDetailNavigationPolicy::detect_nova_attachment(const NavigationRequest& request) {
  // These cheap checks come first so that ordinary navigations never open the store.
  if (request.type != NavigationRequest::Type::link_clicked || !request.url) return std::nullopt;
  if (!begins_with(*request.url, kAttachmentPrefix)) return std::nullopt;
  const auto decoded = nova::web::base64_decode(attachment_link_text(*request.url));
  // The length is passed along, so decoded bytes holding a NUL fail the check too, and only valid
  // text is used as a key in the query.
  if (!decoded || decoded->empty() || !g_utf8_validate(decoded->data(), static_cast<gssize>(decoded->size()), nullptr)) {
    return std::nullopt;
  }
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return std::nullopt;
  try {
    return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) -> std::optional<VLMDetectedAttachment> {
      VLMAttachment attachment =
          VLMAttachment::fetch_one(t, VLMAttachment::request().where(nova::data::Key("zguid") == *decoded).limit(1));
      if (!attachment) return std::nullopt;
      VLMDetectedAttachment found;
      found.attachment = VLMShadowRef<VLMAttachment>(attachment);
      if (VLMMessage message = attachment.message()) {
        found.message = VLMShadowRef<VLMMessage>(message);
        // The zguid is copied out as plain text here, so naming the export folder later needs no
        // further read.
        found.message_zguid = message.zguid();
      }
      return found;
    });
  } catch (const std::exception& error) {
    // After a store error the link counts as undetected; decide then finds no scheme it hands on
    // and cancels it.
    log_error(std::string("detect_nova_attachment ") + error.what());
    return std::nullopt;
  }
}

NavigationDecision VLMDetailNavigationPolicy::decide(const NavigationRequest& request, const std::string& page_url,
                                                     VLMDetailPageDelegate* delegate) {
  if (!request.url) return NavigationDecision::cancel;
  const std::string& url = *request.url;
  if (auto found = detect_nova_attachment(request)) {
    // Detection looks at the navigation type but not at the user gesture, so that is checked here
    // before anything is exported; the link is cancelled either way.
    if (clicked(request)) export_attachment(*found, delegate);
    return NavigationDecision::cancel;
  }
  // A new window is left out, so about:blank opened in one falls through to the cancel below.
  if (!request.new_window && !request.main_frame && (url == "about:blank" || is_own_page(url, page_url))) {
    return NavigationDecision::allow;
  }
  if (!clicked(request) || !delegate) return NavigationDecision::cancel;
  // The scheme is already lower-cased, so "MAILTO:" matches as well. Other schemes, such as file
  // or javascript, reach the cancel with nothing handed on.
  const std::string scheme = url_scheme(url);
  if (scheme == "http" || scheme == "https") {
    delegate->open_link(url);
  } else if (scheme == "mailto") {
    delegate->open_mailto(url);
  }
  return NavigationDecision::cancel;
}

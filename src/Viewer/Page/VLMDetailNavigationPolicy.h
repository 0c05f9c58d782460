// What a viewer page may navigate to. The page's own load (its URL, a fragment of it included)
// and about:blank are allowed; a web link (http, https) that the user clicked, or opened in a
// new window by a click, goes to the browser; a clicked mail link to the mailto handler; a
// clicked attachment link ("novaattachment://" and the base64 of the attachment's zguid) exports
// its message's attachments into the private temporary folder. Everything else is cancelled, the
// links above included once they have been handed on: no page of a viewer view navigates away,
// whatever its markup does (refresh, script, form, frame).
//
// Log lines (error): "detect_nova_attachment " + error, "detect_nova_attachment createDirectory "
// + error. Main thread only.
#pragma once

#include "Platform/Web/WebView.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <optional>
#include <string>

class VLMDetailPageDelegate;

// The attachment a clicked attachment link names, with its message (a null reference without).
struct VLMDetectedAttachment {
  VLMShadowRef<VLMAttachment> attachment;
  VLMShadowRef<VLMMessage> message;
  std::optional<std::string> message_zguid;
};

struct VLMDetailNavigationPolicy {
  // The attachment of a clicked "novaattachment" link, read from the default stack; nothing for
  // another navigation, a link whose base64 (its host, else its path) is not strict base64 of
  // UTF-8, or an attachment the store does not have.
  static std::optional<VLMDetectedAttachment> detect_nova_attachment(const nova::web::NavigationRequest& request);

  // The decision for a navigation of the page view showing `page_url`; hands clicked links to
  // the delegate (when there is one).
  static nova::web::NavigationDecision decide(const nova::web::NavigationRequest& request, const std::string& page_url,
                                              VLMDetailPageDelegate* delegate);
};

// Which URLs mail HTML may keep. A URL is judged in the form a lenient reader could see in it:
// character references decoded (once more than the parser did), blanks and control characters
// removed, letters in lower case; whatever stands before a colon that comes before any "/", "\",
// "?" or "#" is its scheme. The value that is kept is the one written.
//
//   link         http, https and mailto
//   image        names relative to the page, cid:, http, https and "//host" (the view blocks
//                remote loads unless the render allows them), data: of image/png, image/gif,
//                image/jpeg and image/webp
//   style_image  as image, but remote names only when the render allows remote content
#pragma once

#include <string>
#include <string_view>

namespace nova::html {

enum class UrlUse { link, image, style_image };

bool url_allowed(std::string_view url, UrlUse use, bool allow_remote_content);

// The judged form described above (exposed for the style filter and for tests).
std::string url_judged_form(std::string_view url);

}  // namespace nova::html

// The Content-Security-Policy of the pages made from our templates. Every page template carries
// it in a meta element that is complete and strict as written: nothing runs, nothing is framed,
// embedded, submitted or fetched by script, and images and styles come only from the render
// scheme, data images and the page itself. One token in its image sources widens it per render:
//
//   values.set(VLMPageSecurity::remote_images_token, VLMPageSecurity::remote_image_sources(load_remote_images == 1));
//
// A page written without filling the token keeps the strict policy (the browser ignores a source
// it cannot read).
#pragma once

#include <string_view>

struct VLMPageSecurity {
  // The scheme our pages and their assets are served under.
  static constexpr std::string_view page_scheme = "nova-render";
  static constexpr std::string_view remote_images_token = "#CSP_REMOTE_IMAGESX#";

  // The sources that let remote images in ("http: https:") when the render allows remote
  // content; empty otherwise.
  static std::string_view remote_image_sources(bool allow_remote_content) {
    return allow_remote_content ? "http: https:" : "";
  }
};

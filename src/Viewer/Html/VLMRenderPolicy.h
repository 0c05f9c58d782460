// The Content-Security-Policy header the render scheme gives every file it serves to a page of
// ours (the viewer's pages, printing, the editor): nothing runs the page's own script, nothing
// loads but the scheme's files, data images and (where the view's load rules let them) remote
// images, and nothing is framed, fetched or posted.
#pragma once

#include <string>

inline const std::string& vlm_render_policy() {
  static const std::string policy =
      "default-src 'none'; img-src nova-render: data: http: https:; style-src nova-render: 'unsafe-inline'; "
      "font-src nova-render:; script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; "
      "worker-src 'none'; connect-src 'none'; media-src 'none'; manifest-src 'none'; form-action 'none'; "
      "base-uri 'none'";
  return policy;
}

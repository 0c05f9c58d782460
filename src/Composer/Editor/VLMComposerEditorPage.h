// What the editor's page needs around it: the composer and signature render folders registered
// with the render scheme (so a page reaches "../Assets"), the page script, the policy header and
// load rules of the editor's web view, the remote image sources of the page's own policy, and
// the signature editor's border.
#pragma once

#include "Platform/Web/WebView.h"

#include <string>

namespace Gtk {
class Widget;
}

namespace vlm_composer_editor_page {

// Registers the render scheme and the composer and signature render folders of the
// configuration that exist (again after a change), and puts the spinner into their assets.
void register_render_folders();
// Our page script ("composer.js" of the program's resources), read once; empty (logged) when
// it is missing.
const std::string& page_script();
// The Content-Security-Policy header of every file the editor's page loads.
const std::string& render_policy();
// No request leaves the view but for the render scheme and data images, and remote images
// when they are allowed.
nova::web::LoadRules load_rules(bool remote_images);
// The page with its policy's remote image sources filled ("http: https:" when allowed).
std::string with_image_sources(std::string html, bool remote_images);
// The light grey one-point border of the signature editor, on or off.
void show_border(Gtk::Widget& view, bool flag);

}  // namespace vlm_composer_editor_page

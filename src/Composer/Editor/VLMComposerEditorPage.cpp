/*
 * Supplies what surrounds the editor's web page: the folders it is served from, the script and
 * policy it runs under, the requests it may make and its border. The web view's owner registers
 * the folders and takes the script and policy while building the view, then fills in image sources
 * for each page it loads. with_image_sources and load_rules take the same remote_images flag and
 * need the same value, since a remote picture has to pass both the page's own policy and the
 * view's rules.
 */
#include "Composer/Editor/VLMComposerEditorPage.h"

#include "Composer/Editor/VLMComposerEditorWebViewController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/UI/DisplayCss.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/RenderScheme.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMPageSecurity.h"
#include "Viewer/Html/VLMRenderPolicy.h"

#include <gdkmm/display.h>
#include <gtkmm/widget.h>

#include <exception>
#include <optional>

namespace {

constexpr const char* border_class = "nova-signature-editor";

// A folder that is not configured is skipped without a log line. The spinner is copied only once
// the folder is registered, and a failed copy is logged without undoing the registration.
void register_folder(const char* key, const std::optional<std::string>& folder, const std::optional<std::string>& assets) {
  if (!folder || folder->empty()) return;
  auto& folders = nova::web::RenderFolders::shared();
  if (!folders.add(key, *folder)) {
    log_error("cannot register the render folder " + *folder);
    return;
  }
  if (!assets || assets->empty()) return;
  try {
    VLMHtmlManager::shared().copy_resource(*assets, "spinner.gif", "spinner.gif");
  } catch (const std::exception& error) {
    log_error(std::string("copy_resource spinner.gif ") + error.what());
  }
}

}  // namespace

namespace vlm_composer_editor_page {

void register_render_folders() {
  nova::web::install_render_scheme();
  const VLMConfig& config = VLMConfig::shared();
  register_folder(VLMComposerEditorWebViewController::composer_render_key, config.app_html_composer_path,
                  config.app_composer_assets_path);
  register_folder(VLMComposerEditorWebViewController::signature_render_key, config.app_html_signature_path,
                  config.app_signature_assets_path);
}

const std::string& page_script() {
  // The static keeps either outcome: after a failed read the empty string is returned for the rest
  // of the process, with no second attempt.
  static const std::string script = [] {
    try {
      return VLMHtmlManager::shared().read_resource("composer.js");
    } catch (const std::exception& error) {
      log_error(std::string("cannot read the composer page script ") + error.what());
    }
    return std::string();
  }();
  return script;
}

const std::string& render_policy() { return vlm_render_policy(); }

nova::web::LoadRules load_rules(bool remote_images) {
  nova::web::LoadRules rules;
  // The flag of a pass limits it to images, so the render scheme serves files of all kinds while
  // the other prefixes let pictures through.
  rules.only = std::vector<nova::web::LoadRules::Pass>{{std::string(nova::web::kRenderScheme) + ":", false},
                                                       {"data:", true}};
  if (remote_images) {
    rules.only->push_back({"http:", true});
    rules.only->push_back({"https:", true});
  }
  return rules;
}

std::string with_image_sources(std::string html, bool remote_images) {
  const std::string token(VLMPageSecurity::remote_images_token);
  const std::string sources(VLMPageSecurity::remote_image_sources(remote_images));
  // The search resumes behind the text just inserted, so the loop ends even if the sources
  // contained the token themselves.
  for (auto at = html.find(token); at != std::string::npos; at = html.find(token, at + sources.size())) {
    html.replace(at, token.size(), sources);
  }
  return html;
}

void show_border(Gtk::Widget& view, bool flag) {
  nova::ui::install_display_css("." + std::string(border_class) + " { border: 1px solid #d3d3d3; }");
  if (flag) {
    view.add_css_class(border_class);
  } else {
    view.remove_css_class(border_class);
  }
}

}  // namespace vlm_composer_editor_page

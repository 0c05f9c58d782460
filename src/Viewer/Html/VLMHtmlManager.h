// The single keeper of the templates, style sheets, scripts and images of the viewer's pages, the
// composer's editor and the signature editor. Resources are read once and kept for the process
// (safe from any thread); a template gets its dark style sheet at "#CSSDARKMODE#" while the dark
// appearance is on; at launch the web assets of the three kinds of page are copied into their
// render folders, where the pages refer to them by relative paths.
//
// No third-party script is part of the assets: the pages hold no script elements, and their
// scripts come from our own files.
#pragma once

#include "Viewer/Html/VLMHtmlTemplateType.h"
#include "Viewer/Html/VLMResourceSource.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class VLMHtmlManager {
 public:
  // The shared instance, over the resources compiled into the program.
  static VLMHtmlManager& shared();

  VLMHtmlManager();
  // A manager whose resources are the files of `folder` (tests).
  explicit VLMHtmlManager(const std::filesystem::path& resource_folder);
  VLMHtmlManager(const VLMHtmlManager&) = delete;
  VLMHtmlManager& operator=(const VLMHtmlManager&) = delete;

  // The template of the kind with "#CSSDARKMODE#" filled: with the kind's dark style sheet when
  // the dark appearance is on and `force_white` is false (read only when the template holds the
  // placeholder), else with nothing. Throws VLMError (render_error.missing_html_template) when
  // the template or the sheet it needs is missing.
  std::string load_template(html_template_type kind, bool force_white);
  // The text of a resource, by file name with its extension; from the cache after the first
  // read. Throws VLMError (render_error.missing_html_template) for a missing resource, and the
  // read error.
  std::string read_resource(const std::string& file_name);
  // "<style>" BodyInlineMessage.css "</style><style>" BodyInlineMessageDark.css (only while the
  // dark appearance is on) "</style>": the styles of message content. Throws read_resource's
  // errors.
  std::string inline_message_styles();

  // Copies the file (a path, or the "resource:///" location of a file of a registered resource
  // bundle) into the folder under its own name, unless a file of that name is there already;
  // the path of the copy. Throws VLMError for a failed copy.
  std::string copy_into_folder(const std::string& folder, const std::string& file_path);
  // Copies the resource into the folder as `file_name`, unless a file of that name is there
  // already; the copy's path. A missing resource logs "copy_resource missing " + its name and
  // gives nothing. Throws VLMError for a failed copy.
  std::optional<std::string> copy_resource(const std::string& folder, const std::string& resource_name,
                                           const std::string& file_name);
  // The assets of the viewer's pages, and of the composer's and the signature editor's, in
  // their order; the first failed copy ends the list with its error (missing ones only log).
  void copy_viewer_assets(const std::string& folder);
  void copy_composer_assets(const std::string& folder);
  // Where "composer.js" lies in the program's resources. Throws VLMError
  // (html_manager_error.invalid_resource) when it is missing.
  std::string composer_js_path();

  // The three launch steps, each given an assets folder of the configuration; without one each
  // logs its warning ("load_render_html no assests_path", "load_composer_html no assests_path",
  // "load_signature_html no assests_path") and copies nothing. Failures are logged, never thrown.
  void mac_copy_resources(const std::optional<std::string>& folder);
  void copy_mac_composer_resources(const std::optional<std::string>& folder);
  void copy_mac_signature_resources(const std::optional<std::string>& folder);

  // Set by copy_mac_composer_resources.
  std::string js_composer_internal_path;
  // The viewer's assets folder, set by mac_copy_resources; the empty-inbox page copies its
  // picture there.
  std::string render_assets_path;
  const std::string css_dark_mode_replace = "#CSSDARKMODE#";
  // Base name of the style sheets of message content.
  const std::string inline_message_css = "BodyInlineMessage";

 private:
  std::unique_ptr<VLMResourceSource> resources_;
  std::mutex cache_lock_;
  std::unordered_map<std::string, std::string> render_file_cache_;  // file name to text
};

/*
 * Loads page templates and style sheets as UTF-8 text and copies web assets into the folders pages
 * are shown from. Text goes through read_resource, which decodes and caches it; assets go from the
 * resource source to disk as raw bytes, without the cache. Files already in a folder are left
 * alone, so repeated copies are cheap. The launch steps wrap the copying and log its VLMErrors.
 */
#include "Viewer/Html/VLMHtmlManager.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Platform/System/AtomicFile.h"

#include <gio/gio.h>

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Asset {
  // Name in the resource source, looked up by copy_resource.
  const char* resource;
  const char* file_name;
};

// The viewer's assets: the images and the script file of the thread page.
constexpr Asset viewer_assets[] = {
    {"reply_menubtn@2x.png", "reply.png"},
    {"inbox@2x.png", "menu.png"},
    {"f_trash@2x.png", "f_trash@2x.png"},
    {"cancel.png", "cancel.png"},
    {"icons8-answers.svg", "icons8-answers.svg"},
    {"icons8-download.svg", "icons8-download.svg"},
    {"icons8-forward-arrow-filled.svg", "icons8-forward-arrow-filled.svg"},
    {"icons8-forward.svg", "icons8-forward.svg"},
    {"icons8-left-2.svg", "icons8-left-2.svg"},
    {"icons8-more.svg", "icons8-more.svg"},
    {"icons8-reply-all-arrow-filled.svg", "icons8-reply-all-arrow-filled.svg"},
    {"icons8-reply-all-arrow.svg", "icons8-reply-all-arrow.svg"},
    {"icons8-reply-arrow-2.svg", "icons8-reply-arrow-2.svg"},
    {"icons8-reply-arrow-filled.svg", "icons8-reply-arrow-filled.svg"},
    {"icons8-reply-arrow.svg", "icons8-reply-arrow.svg"},
    {"icons8-star.svg", "icons8-star.svg"},
    {"icons8-star-selected.svg", "icons8-star-selected.svg"},
    {"BodyTemplateTableJs.js", "BodyTemplateTable.js"},
    {"spinner.gif", "spinner.gif"},
    {"empty.png", "empty.png"},
    {"inbox_zero_screen.jpg", "inbox_zero_screen.jpg"},
};

constexpr Asset composer_assets[] = {
    {"ComposerMac.js", "ComposerMac.js"},
    {"ComposerMac.css", "ComposerMac.css"},
};

// Turns file errors into VLMError, the type the launch steps catch and log.
VLMError file_error(const std::system_error& error) {
  return VLMError::foreign("std::filesystem", error.code().value(), error.what());
}

// The bytes of a file of a registered resource bundle, by its "resource:///" location.
std::string bundle_file_bytes(const std::string& location) {
  GFile* file = g_file_new_for_uri(location.c_str());
  gchar* contents = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool read = g_file_load_contents(file, nullptr, &contents, &size, nullptr, &error);
  // The file object is no longer needed once the load has ended, so it is released before the
  // result is tested, for both outcomes.
  g_object_unref(file);
  if (!read) {
    VLMError failure = VLMError::foreign("GResource", error ? error->code : 0, error ? error->message : location);
    if (error) g_error_free(error);
    throw failure;
  }
  // Takes the size from GIO, so zero bytes inside a file do not cut it short.
  std::string bytes(contents, size);
  g_free(contents);
  return bytes;
}

// Resource text in UTF-8: a byte order mark is dropped, UTF-16 (marked so) converted.
std::string resource_text(std::string bytes) {
  // The mark is 3 bytes long; left in, it would stand as a stray character at the start of the
  // page or style sheet.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  const char* encoding = nullptr;
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) encoding = "UTF-16LE";
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) encoding = "UTF-16BE";
  // Without a mark the bytes are taken as they are, with no check that they are UTF-8.
  if (!encoding) return bytes;
  gsize written = 0;
  GError* error = nullptr;
  // Skips the 2 bytes of the mark, which has already chosen the byte order: FF FE 41 00 converts
  // only 41 00 as UTF-16LE and gives "A".
  gchar* converted = g_convert(bytes.data() + 2, static_cast<gssize>(bytes.size() - 2), "UTF-8", encoding, nullptr,
                               &written, &error);
  if (!converted) {
    VLMError failure = VLMError::foreign("GLib", error ? error->code : 0, error ? error->message : "conversion");
    if (error) g_error_free(error);
    throw failure;
  }
  std::string text(converted, written);
  g_free(converted);
  return text;
}

// Taking the array by reference lets N follow the table, so a new asset needs only a new row. A
// missing asset returns nothing and the loop goes on; a thrown error ends it.
template <std::size_t N>
void copy_assets(VLMHtmlManager& manager, const std::string& folder, const Asset (&assets)[N]) {
  for (const Asset& asset : assets) manager.copy_resource(folder, asset.resource, asset.file_name);
}

}  // namespace

VLMHtmlManager& VLMHtmlManager::shared() {
  static VLMHtmlManager manager;
  return manager;
}

// Only creates the source; the bundle is loaded and indexed at the first lookup.
VLMHtmlManager::VLMHtmlManager() : resources_(vlm_bundle_resources()) {}

VLMHtmlManager::VLMHtmlManager(const fs::path& resource_folder) : resources_(vlm_folder_resources(resource_folder)) {}

std::string VLMHtmlManager::load_template(html_template_type kind, bool force_white) {
  const std::string name(html_template_name(kind));
  const std::string text = read_resource(name + ".html");
  std::string dark;
  // Looks for the placeholder first, so a template without one needs no "Dark.css" file and does
  // not throw for lack of it.
  if (!force_white && dark_mode_active() && text.find(css_dark_mode_replace) != std::string::npos)
    dark = read_resource(name + "Dark.css");
  nova::html::TemplateValues values;
  values.set(css_dark_mode_replace, std::move(dark));
  // The cache holds the text with its placeholder and each call fills a copy, so a change of
  // appearance takes effect at the next load.
  return values.fill(text);
}

// The mutex is not recursive, so code that holds it must not call this. The text is returned by
// value and stays valid whatever happens to the cache.
std::string VLMHtmlManager::read_resource(const std::string& file_name) {
  // Held while a resource is read for the first time, so that each is read once.
  std::lock_guard<std::mutex> lock(cache_lock_);
  if (const auto cached = render_file_cache_.find(file_name); cached != render_file_cache_.end())
    return cached->second;
  std::optional<std::string> bytes = resources_->read(file_name);
  if (!bytes) throw VLMError(render_error::missing_html_template);
  // Decoding comes before the insert, so a failed conversion leaves no entry and the next call
  // tries again.
  return render_file_cache_.emplace(file_name, resource_text(std::move(*bytes))).first->second;
}

// In light appearance the second style element is still written, but empty.
std::string VLMHtmlManager::inline_message_styles() {
  std::string styles = "<style>" + read_resource(inline_message_css + ".css") + "</style><style>";
  if (dark_mode_active()) styles += read_resource(inline_message_css + "Dark.css");
  return styles + "</style>";
}

std::string VLMHtmlManager::copy_into_folder(const std::string& folder, const std::string& file_path) {
  const bool in_bundle = file_path.starts_with("resource:///");
  const fs::path copy = fs::path(folder) / fs::path(in_bundle ? file_path.substr(11) : file_path).filename();
  std::error_code ignored;
  // An error during this test counts as not there, so the copy is tried and reports the real
  // failure.
  if (fs::exists(copy, ignored)) return copy.string();
  try {
    if (in_bundle) {
      nova::write_file_atomically(copy, bundle_file_bytes(file_path));
    } else {
      nova::copy_file_atomically(file_path, copy);
    }
  } catch (const std::system_error& error) {
    throw file_error(error);
  }
  return copy.string();
}

std::optional<std::string> VLMHtmlManager::copy_resource(const std::string& folder, const std::string& resource_name,
                                                         const std::string& file_name) {
  const fs::path target = fs::path(folder) / file_name;
  std::error_code ignored;
  if (fs::exists(target, ignored)) return target.string();
  // Reads from the source, not through read_resource: images must not be decoded as text or fill
  // the text cache.
  const std::optional<std::string> bytes = resources_->read(resource_name);
  if (!bytes) {
    log_error("copy_resource missing " + resource_name);
    return std::nullopt;
  }
  try {
    nova::write_file_atomically(target, *bytes);
  } catch (const std::system_error& error) {
    throw file_error(error);
  }
  return target.string();
}

void VLMHtmlManager::copy_viewer_assets(const std::string& folder) { copy_assets(*this, folder, viewer_assets); }

void VLMHtmlManager::copy_composer_assets(const std::string& folder) { copy_assets(*this, folder, composer_assets); }

std::string VLMHtmlManager::composer_js_path() {
  const std::optional<std::string> path = resources_->locate("composer.js");
  if (!path) throw VLMError(html_manager_error::invalid_resource);
  return *path;
}

void VLMHtmlManager::mac_copy_resources(const std::optional<std::string>& folder) {
  if (!folder) {
    log_warn("load_render_html no assests_path");
    return;
  }
  // Set before copying, so the path is known even when an asset fails to copy.
  render_assets_path = *folder;
  try {
    copy_viewer_assets(*folder);
  } catch (const VLMError& error) {
    log_error("mac_copy_resources " + error.text());
  }
}

void VLMHtmlManager::copy_mac_composer_resources(const std::optional<std::string>& folder) {
  if (!folder) {
    log_warn("load_composer_html no assests_path");
    return;
  }
  try {
    copy_composer_assets(*folder);
  } catch (const VLMError& error) {
    log_error("copy_mac_composer_resources " + error.text());
    // Leaves js_composer_internal_path as it was when the assets could not be copied.
    return;
  }
  try {
    js_composer_internal_path = composer_js_path();
  } catch (const VLMError& error) {
    log_error("js_composer_internal_path " + error.text());
  }
}

// Copies the same files as the composer step, but does not touch js_composer_internal_path.
void VLMHtmlManager::copy_mac_signature_resources(const std::optional<std::string>& folder) {
  if (!folder) {
    log_warn("load_signature_html no assests_path");
    return;
  }
  try {
    copy_composer_assets(*folder);
  } catch (const VLMError& error) {
    log_error("copy_mac_composer_resources " + error.text());
  }
}

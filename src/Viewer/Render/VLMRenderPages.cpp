/*
 * Holds the steps for putting a page into the render folder: finding the folder, filling in the
 * image policy, writing the file and reporting failures. The folder and file helpers throw
 * `VLMError`, while the two failure functions log an exception and hand it back as a result.
 * `render_void` joins these steps to write the page for no selected message.
 */
#include "Viewer/Render/VLMRenderPages.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Platform/System/AtomicFile.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMPageSecurity.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vlm_render_pages {

namespace {

VLMError file_error(const std::system_error& error, const fs::path& path) {
  return VLMError::foreign("std::filesystem", error.code().value(), error.code().message() + ": " + path.string());
}

}  // namespace

fs::path render_folder() {
  const auto& folder = VLMConfig::shared().app_render_path;
  // An unset path and an empty one are treated alike, so pages never land in the working directory
  // by accident.
  if (!folder || folder->empty()) throw VLMError(render_error::missing_render_path);
  return fs::path(*folder);
}

void write_page(const fs::path& file, const std::string& page) {
  try {
    nova::write_file_atomically(file, page);
  } catch (const std::system_error& error) {
    throw file_error(error, file);
  }
}

void make_folder(const fs::path& folder) {
  try {
    // A folder that already exists is no error. The filesystem exception derives from
    // `std::system_error`, so the handler below catches it.
    fs::create_directories(folder);
  } catch (const std::system_error& error) {
    throw file_error(error, folder);
  }
}

std::string with_policy(const std::string& page, bool remote_images) {
  nova::html::TemplateValues values;
  values.set(std::string(VLMPageSecurity::remote_images_token),
             std::string(VLMPageSecurity::remote_image_sources(remote_images)));
  return values.fill(page);
}

// The pointer must hold an exception, since rethrowing a null one is undefined. A `VLMError`
// passes through with its own domain and code; anything else becomes "nova.render" with code 0.
VLMError error_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const VLMError& error) {
    return error;
  } catch (const std::exception& error) {
    return VLMError::foreign("nova.render", 0, error.what());
  } catch (...) {
    return VLMError::foreign("nova.render", 0, "unknown failure");
  }
}

VLMRenderResultRef creating_failure(const std::exception_ptr& failure) {
  VLMError error = error_of(failure);
  log_error("error in creating html " + error.text());
  return std::make_shared<VLMRenderResult>(std::move(error));
}

VLMRenderResultRef void_render_failure(const std::exception_ptr& failure) {
  VLMError error = error_of(failure);
  log_error("error in void_render " + error.text());
  return std::make_shared<VLMRenderResult>(std::move(error));
}

VLMRenderResultRef render_void(const fs::path& folder) {
  try {
    const std::string page = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateNoMessageSelected, false);
    const fs::path file = folder / "void.html";
    // The page is written with remote images off, and the result below carries the same false.
    write_page(file, with_policy(page, false));
    return std::make_shared<VLMRenderResult>(file, false);
  } catch (...) {
    // Everything thrown above ends here as a failed result, so callers need no handler of their
    // own for a bad template or write. `std::current_exception` gives the exception only while it
    // is being handled.
    return void_render_failure(std::current_exception());
  }
}

}  // namespace vlm_render_pages

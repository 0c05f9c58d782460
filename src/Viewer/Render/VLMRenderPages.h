// What every render page shares: the render folder, the writing of a page file, the failure
// results and their log lines.
#pragma once

#include "Viewer/Html/VLMHtmlTemplateType.h"
#include "Viewer/Render/VLMRenderResult.h"

#include <exception>
#include <filesystem>
#include <string>

namespace vlm_render_pages {

// The configuration's render folder; throws VLMError (render_error.missing_render_path).
std::filesystem::path render_folder();
// Writes the page as UTF-8, atomically, replacing a file of the same name. Throws VLMError.
void write_page(const std::filesystem::path& file, const std::string& page);
// The page's Content-Security-Policy token filled: remote images only when `remote_images`.
std::string with_policy(const std::string& page, bool remote_images);
// Creates a folder with its parents; throws VLMError.
void make_folder(const std::filesystem::path& folder);

// The error of a caught exception as the result carries it.
VLMError error_of(const std::exception_ptr& failure);
// Logs "error in creating html " (a thread or message page) or "error in void_render " (the
// void, multiple and empty-inbox pages) with the error, and gives the failure result.
VLMRenderResultRef creating_failure(const std::exception_ptr& failure);
VLMRenderResultRef void_render_failure(const std::exception_ptr& failure);

// BodyTemplateNoMessageSelected, unchanged but for its policy, as `folder`/"void.html".
VLMRenderResultRef render_void(const std::filesystem::path& folder);

}  // namespace vlm_render_pages

/*
 * Renders one stored message into a page file in that message's own folder. The operation body
 * passes its transaction to the render, which looks the message up, fills the template's tokens
 * with its content and writes the file. A missing message leads to the shared void page, and an
 * exception on the way becomes a logged failure result.
 */
#include "Viewer/Render/VLMSingleMessageiOsDetailOperation.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMPageSecurity.h"
#include "Viewer/Render/VLMRenderPages.h"

namespace fs = std::filesystem;

VLMRenderResultRef VLMSingleMessageiOsDetailOperation::transaction_body(nova::data::Transaction& transaction) {
  return render_message(transaction);
}

std::int64_t VLMSingleMessageiOsDetailOperation::remote_images_setting() const {
  // An empty optional never equals a value, so without a selected folder the preference decides.
  if (selected_folder_type == static_cast<std::int16_t>(folder_type::spam)) return 0;
  return VLMPreferenceData::shared().get_integer("pref_auto_load_remote_images").value_or(0);
}

VLMRenderResultRef VLMSingleMessageiOsDetailOperation::render_void(const fs::path& render_folder) {
  return vlm_render_pages::render_void(render_folder);
}

VLMRenderResultRef VLMSingleMessageiOsDetailOperation::render_message(nova::data::Transaction& transaction) {
  try {
    const fs::path render_folder = vlm_render_pages::render_folder();
    if (!message) return render_void(render_folder);
    // Resolved in this transaction, so a message deleted after the operation was set up comes out
    // null here.
    const VLMMessage stored = message.in(transaction);
    if (!stored) return render_void(render_folder);

    const fs::path folder = VLMPathUtility::get_render_path(stored);
    // The folder is made first: message_content is given its path, and the page is written into
    // it.
    vlm_render_pages::make_folder(folder);
    const std::string page =
        VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateCollection, force_white);
    const std::int64_t remote = remote_images_setting();
    // Only the exact value 1 admits remote images. A preference of 2 would put "2" into the
    // hide-images token, yet pass false here and to the policy below.
    const VLMHtmlRenderResult content =
        VLMHtmlRenderUtility::message_content(stored, folder.string(), show_only_quote, true, remote == 1);
    nova::html::TemplateValues values;
    values.set("#MESSAGE_HIDE_IMAGESX#", std::to_string(remote))
        .set("#MESSAGE_CONTENTX#", content.html)
        .set(std::string(VLMPageSecurity::remote_images_token), std::string(VLMPageSecurity::remote_image_sources(remote == 1)));
    const fs::path file = folder / "body.html";
    vlm_render_pages::write_page(file, values.fill(page));
    return std::make_shared<VLMRenderResult>(file, content.has_quote);
  } catch (...) {
    return vlm_render_pages::creating_failure(std::current_exception());
  }
}

/*
 * Builds the print page of a thread or a single message within one store transaction and writes it
 * to the thread's render folder. transaction_body collects the messages, then reads the
 * remote-image setting once and gives the same value to the page and to load_remote_images, so
 * that the later render step agrees with what was written.
 */
#include "Viewer/Print/VLMPrintDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMPageSecurity.h"
#include "Viewer/Render/VLMRenderPages.h"

namespace fs = std::filesystem;
using nova::html::TemplateValues;

std::optional<fs::path> VLMPrintDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::vector<VLMMessage> messages = print_messages(transaction);
  if (messages.empty()) return std::nullopt;
  // The messages are those of one thread or just one message, so the first one's thread gives the
  // folder for the whole page.
  const VLMThread owner = messages.front().thread();
  if (!owner) throw VLMError(data_error::missing_thread);

  const std::int64_t remote = remote_images_setting(current_folder.in(transaction));
  load_remote_images = remote;
  const fs::path thread_folder = VLMPathUtility::get_render_path(owner);
  // Comes before print_page, which passes this path on to the message content, and before the page
  // file is written into it.
  vlm_render_pages::make_folder(thread_folder);
  return write_print_page(print_page(messages, thread_folder.string(), remote), thread_folder);
}

std::vector<VLMMessage> VLMPrintDataOperation::print_messages(nova::data::Transaction& transaction) const {
  if (thread) {
    const VLMThread stored = thread.in(transaction);
    // A thread that is no longer stored means nothing to print; `message` is not tried in its
    // place.
    if (!stored) return {};
    return VLMThreadUtility::get_folder_messages(stored, current_folder.in(transaction));
  }
  if (message) {
    if (VLMMessage stored = message.in(transaction)) return {stored};
  }
  return {};
}

std::string VLMPrintDataOperation::print_page(const std::vector<VLMMessage>& messages, const std::string& thread_folder,
                                              std::int64_t load_remote_images) {
  VLMHtmlManager& manager = VLMHtmlManager::shared();
  const std::string table = manager.load_template(html_template_type::BodyTemplatePrintTable, false);
  const std::string block = manager.load_template(html_template_type::BodyTemplatePrintMessage, false);
  std::string blocks;
  for (const VLMMessage& message : messages) {
    // Header and content in one pass: nothing taken from the message is searched for tokens.
    TemplateValues values;
    VLMHtmlRenderUtility::header_values(message, false, true, values);
    const VLMHtmlRenderResult content =
        VLMHtmlRenderUtility::message_content(message, thread_folder, false, true, load_remote_images == 1);
    values.set("#MESSAGE_CONTENTX#", content.html);
    blocks += values.fill(block);
  }
  // The finished blocks enter the table as one value, in the order of `messages`.
  TemplateValues page;
  page.set("#TABLE_CONTENTX_END#", blocks)
      .set(std::string(VLMPageSecurity::remote_images_token),
           std::string(VLMPageSecurity::remote_image_sources(load_remote_images == 1)));
  return page.fill(table);
}

fs::path VLMPrintDataOperation::write_print_page(const std::string& page, const fs::path& thread_folder) {
  const fs::path file = thread_folder / page_name;
  vlm_render_pages::write_page(file, page);
  return file;
}

std::int64_t VLMPrintDataOperation::remote_images_setting(const VLMFolder& folder) {
  // Without a folder the Spam test is skipped and the preference alone decides.
  if (folder && folder.folderType() == static_cast<std::int16_t>(folder_type::spam)) return 0;
  // print_page compares the result with 1, so a stored 2 keeps remote images out just as 0 does.
  return VLMPreferenceData::shared().get_integer(vlm_pref::auto_load_remote_images).value_or(0);
}

/*
 * Picks one of four pages for the current selection and writes it to disk. The empty-inbox flag
 * and the number of selected threads are checked first; then the single thread is looked up in the
 * transaction, and one that is gone or has no messages to show falls back to the void page. For a
 * thread page, the message blocks, header values and folder chips are gathered into one set of
 * template values and filled in one call. The thread's folder has to be made before the blocks,
 * because its path is passed to the block renderer.
 */
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMPageSecurity.h"
#include "Viewer/Render/VLMRenderPages.h"

#include <cctype>
#include <set>

namespace fs = std::filesystem;
using nova::html::escape_html;
using nova::html::TemplateValues;

namespace {

// Folder types that show a chip on the thread page.
bool type_has_chip(std::int16_t type) {
  // The stored number is cast without a check; one that matches no listed type ends in the default
  // branch and gets no chip.
  switch (static_cast<folder_type>(type)) {
    case folder_type::inbox:
    case folder_type::draft:
    case folder_type::spam:
    case folder_type::trash:
    case folder_type::all_mail:
    case folder_type::generic:
      return true;
    default:
      return false;
  }
}

// A label colour as it may stand in a style: "#" and six hexadecimal digits, else nothing.
std::string chip_colour(const std::optional<std::string>& colour) {
  // The size test comes before any indexing, so an empty string never reaches [0]. "#1a2B3c" is
  // returned as it is, while "#fff" and "1a2B3c7" give an empty string. The result goes into the
  // page without escaping, so this check is what keeps quotes and semicolons out of the style.
  if (!colour || colour->size() != 7 || (*colour)[0] != '#') return {};
  for (std::size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>((*colour)[i]))) return {};
  return *colour;
}

}  // namespace

VLMRenderResultRef VLMThreadMacWebDetailDataOperation::transaction_body(nova::data::Transaction& transaction) {
  return render_threads(threads, transaction);
}

VLMRenderResultRef VLMThreadMacWebDetailDataOperation::render_threads(
    const std::vector<VLMShadowRef<VLMThread>>& selected, nova::data::Transaction& transaction) {
  // Declared outside the try because each of the pages below needs it; without a render folder no
  // page can be written, not even the void one.
  fs::path folder;
  try {
    folder = vlm_render_pages::render_folder();
  } catch (...) {
    return vlm_render_pages::creating_failure(std::current_exception());
  }
  // The order matters: an empty inbox wins over any selection, and the count is settled before
  // front() is used.
  if (inbox_zero) return render_inbox_zero(folder, inbox_zero_image_path);
  if (selected.empty()) return render_void(folder);
  if (selected.size() > 1) return render_multiple(folder, selected.size());

  const VLMThread thread = selected.front().in(transaction);
  // A thread deleted since it was selected is null here, and the null test has to come before
  // messages_count().
  if (!thread || thread.messages_count() == 0) return render_void(folder);
  const VLMFolder current = current_folder.in(transaction);
  const std::vector<VLMMessage> messages = VLMThreadUtility::get_folder_messages(thread, current);
  // A thread may have messages and still none for the folder shown. Stopping here also keeps the
  // later front() and back() calls off an empty list.
  if (messages.empty()) return render_void(folder);

  try {
    const fs::path thread_folder = VLMPathUtility::get_render_path(thread);
    vlm_render_pages::make_folder(thread_folder);
    const std::string page = thread_table_html(messages, thread, current, thread_folder.string());
    const fs::path file = thread_folder / "body.html";
    vlm_render_pages::write_page(file, page);
    // The quote flag is fixed to false for a thread page; the single-message render is the one
    // that reports it from the content.
    return std::make_shared<VLMRenderResult>(file, false);
  } catch (...) {
    return vlm_render_pages::creating_failure(std::current_exception());
  }
}

VLMThreadMessageBlocks VLMThreadMacWebDetailDataOperation::thread_message_blocks(const std::vector<VLMMessage>& messages,
                                                                                 const std::string& thread_folder) const {
  VLMThreadMessageBlocks blocks;
  const std::size_t n = messages.size();
  if (n == 0) return blocks;
  // The older messages share these arguments; the newest one below is rendered with the three
  // flags reversed.
  auto collapsed = [&](const VLMMessage& message) {
    return VLMHtmlRenderUtility::message_block(message, thread_folder, false, true, false, load_remote_images);
  };
  // The conditions keep a message from appearing twice. One message gives only the newest block;
  // two give start = 0 and end = 1; three give start = 0 and end = 1, 2; five give start = 0 and
  // end = 3, 4, with the flag set because 1 and 2 are left out.
  if (n >= 2) blocks.start = collapsed(messages.front());
  if (n >= 3) blocks.end = collapsed(messages[n - 2]);
  // Appended, not assigned, so that the second-to-last message stays in front of the newest.
  blocks.end += VLMHtmlRenderUtility::message_block(messages.back(), thread_folder, true, false, true, load_remote_images);
  blocks.more_than_three = n > 3;
  return blocks;
}

std::string VLMThreadMacWebDetailDataOperation::label_chips(const VLMThread& thread, const VLMFolder& current) {
  // Collects the folders that a retryable action is still going to take off the thread, so that
  // their chips disappear before the store itself has changed. A set drops duplicates when two
  // actions name the same folder.
  std::set<nova::data::ObjectId> removed;
  for (const VLMAction& action : VLMActionUtility::retryable_actions(thread))
    for (const VLMFolder& folder : action.action_folders_remove()) removed.insert(folder.object_id());

  const std::string current_zguid = current ? current.zguid() : std::string();
  std::optional<std::string> chip_template;
  std::string chips;
  for (const VLMFolder& folder : VLMThreadUtility::get_sorted_folders(thread)) {
    if (folder.zguid() == current_zguid) continue;
    // Hides other folders of the same type as the one shown: in a generic folder, the thread's
    // other generic folders get no chip either. The null test guards the call on a missing current
    // folder.
    if (current && folder.folderType() == current.folderType()) continue;
    if (removed.count(folder.object_id())) continue;
    if (!type_has_chip(folder.folderType())) continue;
    // Loaded at the first folder that passes the filters and reused after that, so a thread
    // without chips never reads the template.
    if (!chip_template)
      chip_template = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateTableLabel, false);
    TemplateValues chip;
    chip.set("#LABELX#", escape_html(VLMFolderUtility::folder_name(folder)))
        .set("#FOLDERIDX#", escape_html(folder.zguid()))
        .set("#BGCOLOR#", chip_colour(folder.folder_color()));
    chips += chip.fill(*chip_template);
  }
  return chips;
}

std::string VLMThreadMacWebDetailDataOperation::thread_table_html(const std::vector<VLMMessage>& messages,
                                                                  const VLMThread& thread, const VLMFolder& current,
                                                                  const std::string& thread_folder) const {
  const std::string table = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateTable, false);
  const VLMThreadMessageBlocks blocks = thread_message_blocks(messages, thread_folder);
  const std::size_t n = messages.size();
  TemplateValues values;
  // The header comes from the first message in the list. The list must not be empty, which
  // render_threads makes sure of before calling.
  VLMHtmlRenderUtility::header_values(messages.front(), true, true, values);
  // The expand label counts the messages without a block: 5 messages give 5 - 3 = 2. Below four
  // the text stays empty, which also keeps the unsigned subtraction from wrapping round, as 2 - 3
  // would.
  values.set("#LABELSX#", label_chips(thread, current))
      .set("#TABLE_CONTENTX_START#", blocks.start)
      .set("#BUTTON_EXPAND_THREAD_SHOW#", blocks.more_than_three ? "1" : "0")
      .set("#EXPAND_N_MESSAGES#", n >= 4 ? std::to_string(n - 3) : std::string())
      .set("#COUNT_MESSAGES#", std::to_string(n))
      .set("#TABLE_CONTENTX_END#", blocks.end)
      .set(std::string(VLMPageSecurity::remote_images_token),
           std::string(VLMPageSecurity::remote_image_sources(load_remote_images == 1)));
  return values.fill(table);
}

VLMRenderResultRef VLMThreadMacWebDetailDataOperation::render_inbox_zero(const fs::path& render_folder,
                                                                         const std::optional<std::string>& picture) {
  try {
    VLMHtmlManager& manager = VLMHtmlManager::shared();
    // The policy is filled without remote images, whatever the operation's remote image setting,
    // since this page shows no mail.
    std::string page = vlm_render_pages::with_policy(manager.load_template(html_template_type::BodyTemplateInboxZero, false), false);
    if (picture && !manager.render_assets_path.empty()) {
      // The picture is optional, so a standard exception while copying it is only logged and the
      // page keeps the template's own picture name. The outer handler deals with a failure to
      // write the page.
      try {
        const fs::path copy = manager.copy_into_folder(manager.render_assets_path, *picture);
        TemplateValues values;
        // The value replaced is a plain file name in the template, not a "#...#" token, so the
        // template has to keep that exact name for the picture to appear.
        values.set("inbox_zero_screen.jpg", escape_html(VLMHtmlRenderUtility::image_source(copy.filename().string())));
        page = values.fill(page);
      } catch (const std::exception& error) {
        log_verbose(std::string("inbox zero picture not copied ") + error.what());
      }
    }
    const fs::path file = render_folder / "zero.html";
    vlm_render_pages::write_page(file, page);
    return std::make_shared<VLMRenderResult>(file, false);
  } catch (...) {
    return vlm_render_pages::void_render_failure(std::current_exception());
  }
}

VLMRenderResultRef VLMThreadMacWebDetailDataOperation::render_void(const fs::path& render_folder) {
  return vlm_render_pages::render_void(render_folder);
}

VLMRenderResultRef VLMThreadMacWebDetailDataOperation::render_multiple(const fs::path& render_folder, std::size_t count) {
  try {
    const std::string page = VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateMultiMessage, false);
    TemplateValues values;
    // The count is the number of selected threads, though the token speaks of messages.
    values.set("#MULTIPLE_COUNT_MESSAGES#", std::to_string(count))
        .set(std::string(VLMPageSecurity::remote_images_token), std::string(VLMPageSecurity::remote_image_sources(false)));
    const fs::path file = render_folder / "multiple.html";
    vlm_render_pages::write_page(file, values.fill(page));
    return std::make_shared<VLMRenderResult>(file, false);
  } catch (...) {
    return vlm_render_pages::void_render_failure(std::current_exception());
  }
}

// Turns the viewer's selection into one page of the render folder and gives its file in a
// VLMRenderResult: the thread page (one thread; "<thread zguid>/body.html"), "multiple.html"
// (several threads), "void.html" (nothing to show) or "zero.html" (the empty inbox). The body
// never throws: every failure is logged and returned as a failure result.
//
// The caller fills the fields before queueing it; entities are named by reference and looked
// up in the operation's own transaction, so a thread deleted meanwhile gives the void page.
// The render only reads the store: it runs in a read transaction of the last commit and never
// waits for the store's writes.
#pragma once

#include "Core/Operations/VLMReadDataOperation.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Viewer/Render/VLMRenderResult.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The parts of a thread page made of message blocks: the oldest shown message, the expand
// control's flag, and the second-to-last and newest messages.
struct VLMThreadMessageBlocks {
  std::string start;
  bool more_than_three = false;
  std::string end;
};

class VLMThreadMacWebDetailDataOperation : public VLMReadDataOperation<VLMRenderResultRef> {
 public:
  std::vector<VLMShadowRef<VLMThread>> threads;
  bool show_only_quote = false;  // carried for the single-message page; not read here
  bool inbox_zero = false;       // the list shows an empty inbox
  VLMShadowRef<VLMFolder> current_folder;
  std::optional<std::string> inbox_zero_image_path;
  std::int64_t load_remote_images = 0;  // 1 shows remote images

  VLMRenderResultRef transaction_body(nova::data::Transaction& transaction) override;

  // The choice of page and the page itself.
  VLMRenderResultRef render_threads(const std::vector<VLMShadowRef<VLMThread>>& selected,
                                    nova::data::Transaction& transaction);
  // The empty-inbox page: the picture (when given) copied into the viewer's assets folder and
  // named in the page.
  static VLMRenderResultRef render_inbox_zero(const std::filesystem::path& render_folder,
                                              const std::optional<std::string>& picture);
  static VLMRenderResultRef render_void(const std::filesystem::path& render_folder);
  static VLMRenderResultRef render_multiple(const std::filesystem::path& render_folder, std::size_t count);

  // At most three blocks: the oldest (collapsed) from two messages on, the second-to-last
  // (collapsed) from three on, and always the newest (visible, selected).
  VLMThreadMessageBlocks thread_message_blocks(const std::vector<VLMMessage>& messages,
                                               const std::string& thread_folder) const;
  // One chip per folder of the thread, but not for the folder shown, its type, a folder that a
  // pending action removes, nor a type without chips (starred, sent, unread, important,
  // categories). The name and id are escaped; the colour is used only as "#rrggbb".
  static std::string label_chips(const VLMThread& thread, const VLMFolder& current);
  std::string thread_table_html(const std::vector<VLMMessage>& messages, const VLMThread& thread,
                                const VLMFolder& current, const std::string& thread_folder) const;
};

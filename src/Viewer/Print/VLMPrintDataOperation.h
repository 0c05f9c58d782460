// The data step of printing: writes the print page of a thread (its messages of the folder it is
// printed from) or of one message into the thread's render folder as "body_print.html", and
// gives the page's file; nothing when there is nothing to print.
//
// The page is BodyTemplatePrintTable holding one BodyTemplatePrintMessage per message (header and
// content), both with their dark style sheets while the dark appearance is on. Remote images are
// let into the page only when "pref_auto_load_remote_images" is 1 and the folder is not Spam;
// `load_remote_images` tells the render step what the page was written with.
//
// Runs on the store's writer queue; entities are named by reference and looked up there.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class VLMPrintDataOperation : public VLMDataOperation<std::optional<std::filesystem::path>> {
 public:
  VLMShadowRef<VLMMessage> message;
  VLMShadowRef<VLMThread> thread;  // wins over `message`
  VLMShadowRef<VLMFolder> current_folder;

  // 1 when the page written lets remote images in; set by the body.
  std::atomic<std::int64_t> load_remote_images{0};

  std::optional<std::filesystem::path> transaction_body(nova::data::Transaction& transaction) override;

  // The thread's messages of the current folder (oldest first; drafts only in Drafts, none
  // elsewhere, all when that leaves none), else the one message, else none.
  std::vector<VLMMessage> print_messages(nova::data::Transaction& transaction) const;
  // The print page of the messages, their thread's folder given. Throws the template manager's
  // errors and those of the message content.
  static std::string print_page(const std::vector<VLMMessage>& messages, const std::string& thread_folder,
                                std::int64_t load_remote_images);
  // Writes the page as "body_print.html" into the thread folder (atomically, replacing an older
  // one); its file. Throws the write error.
  static std::filesystem::path write_print_page(const std::string& page, const std::filesystem::path& thread_folder);
  // 0 in Spam; else the preference as an integer (0 when unset).
  static std::int64_t remote_images_setting(const VLMFolder& folder);

  static constexpr const char* page_name = "body_print.html";
};

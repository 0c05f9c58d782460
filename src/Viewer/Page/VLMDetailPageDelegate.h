// What a viewer page view hands to the viewer: the command messages of its page, the export of a
// clicked attachment link's message, and the links the user clicked. Main thread only.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

class VLMDetailPageDelegate {
 public:
  virtual ~VLMDetailPageDelegate() = default;

  // A "msg" message of the page: a JSON object whose one key names the command.
  virtual void handle_page_command(const nlohmann::json& command) = 0;
  // Fetches the message's attachments and copies the downloaded ones into the folder (the
  // Downloads folder when none), showing the last one in the file manager.
  virtual void fetch_detail_message_attachments_op(const VLMShadowRef<VLMMessage>& message,
                                                   const std::optional<std::filesystem::path>& folder) = 0;
  // A web link (http or https) and a mail link the user clicked; the desktop's handler and the
  // composer's mailto handler unless replaced.
  virtual void open_link(const std::string& url);
  virtual void open_mailto(const std::string& url);
};

// Renders one message on its own into "<message zguid>/body.html" of the render folder, from
// BodyTemplateCollection, with its content cleaned; an absent or vanished message gives
// "void.html". The body never throws: failures are logged and returned as failure results.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Viewer/Render/VLMRenderResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class VLMSingleMessageiOsDetailOperation : public VLMDataOperation<VLMRenderResultRef> {
 public:
  VLMShadowRef<VLMMessage> message;
  bool show_only_quote = false;
  bool force_white = false;  // keeps the light style in the dark appearance
  // The folder type of the account manager's selected folder, or nothing; filled by the caller
  // (the account manager lives above this library).
  std::optional<std::int16_t> selected_folder_type;

  VLMRenderResultRef transaction_body(nova::data::Transaction& transaction) override;
  VLMRenderResultRef render_message(nova::data::Transaction& transaction);
  static VLMRenderResultRef render_void(const std::filesystem::path& render_folder);
  // 0 in the spam folder; otherwise the preference "pref_auto_load_remote_images" as an
  // integer, 0 without one.
  std::int64_t remote_images_setting() const;
};

// The preview of one file as a widget: a picture (through GdkTexture), the first page of a PDF
// (through poppler), or text, read only and capped; anything else, or a file that cannot be read,
// shows its name and why there is no preview. Main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

enum class vlm_preview_kind { picture, pdf, text, unavailable };

struct VLMQuickLookPreview {
  std::unique_ptr<Gtk::Widget> widget;
  vlm_preview_kind kind = vlm_preview_kind::unavailable;

  static VLMQuickLookPreview make(const std::filesystem::path& file);
  // What kind of preview the file gets, by its name and its first bytes.
  static vlm_preview_kind kind_of(const std::filesystem::path& file);

  // The most text shown; a longer file is cut there, with a line saying so.
  static constexpr std::size_t text_limit = 512 * 1024;
};

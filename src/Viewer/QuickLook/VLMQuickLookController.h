// The preview window of a file (the composer's attachment strip shows its attachments with it):
// a window of its own, 800 by 600, showing one item, the file `url` (VLMQuickLookPreview.h says
// what is shown of which file). Keys pressed in the window go first to `quick_look_delegatex`,
// which steps through its files with Left and Right by calling show_quick_look again; keys it
// does not handle keep the window's own handling (Escape closes it). Main thread only.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"
#include "Viewer/QuickLook/VLMQuickLookControllerProtocol.h"
#include "Viewer/QuickLook/VLMQuickLookPreview.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Gtk {
class Box;
class Window;
}

class VLMQuickLookController : public VLMViewController {
 public:
  VLMQuickLookController();
  ~VLMQuickLookController() override;

  // The file shown (the last one given, until the next).
  std::optional<std::filesystem::path> url;
  std::weak_ptr<VLMQuickLookControllerProtocol> quick_look_delegatex;

  // Always 800 by 600; a size set is kept by the base but not answered.
  std::optional<VLMSize> preferred_content_size() const override { return VLMSize{800, 600}; }

  // Shows the file: replaced in place while the window is up, else in the window brought up
  // and given the focus.
  void show_quick_look(const std::filesystem::path& file);
  // Shows files[index]; an index past the end shows nothing.
  void show_quick_look(const std::vector<std::filesystem::path>& files, std::size_t index);

  // The window's items: always one, `url` whatever the index.
  std::size_t number_of_preview_items() const { return 1; }
  std::optional<std::filesystem::path> preview_item_at(std::size_t index) const;

  // What the delegate answers for the key; false without one.
  bool handle_event(const VLMQuickLookKeyEvent& event);

  // The window (none before the first show) and the kind of what it shows.
  Gtk::Window* panel() const { return panel_.get(); }
  vlm_preview_kind shown_kind() const { return shown_kind_; }

 protected:
  void load_view() override;

 private:
  void reload();
  void make_panel();

  std::unique_ptr<Gtk::Window> panel_;
  Gtk::Box* content_ = nullptr;
  std::unique_ptr<Gtk::Widget> shown_;
  vlm_preview_kind shown_kind_ = vlm_preview_kind::unavailable;
};

// The attachment strip at the foot of a composer: a row of tiles of the message's regular
// attachments, and the single place where attachments enter and leave the message (the
// toolbar's attach command, files dropped or pasted on the strip, inline images of the editor,
// which it keeps but never shows). The message's list is always the tiles' attachments followed
// by the inline ones; adding or removing a tile marks the message changed, an inline image does
// not (the page's change does). 30 points high while empty, 178 with tiles or while a drag
// hovers. Tiles open, show in the file manager, export (copies in Downloads), preview, copy to
// the clipboard (copies in the temporary folder), drag out and remove. Main thread only.
#pragma once

#include "Composer/Attachments/VLMComposerAttachmentCollectionViewItem.h"
#include "Composer/Attachments/VLMComposerAttachmentViewControllerProtocol.h"
#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Platform/UI/FileChooser.h"
#include "Viewer/QuickLook/VLMQuickLookController.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Gdk {
class Drag;
}
namespace Gtk {
class FlowBox;
class ScrolledWindow;
}  // namespace Gtk

class VLMComposerAttachmentViewController : public VLMComposerBaseViewController,
                                            public VLMComposerAttachmentCollectionViewItemProtocol,
                                            public VLMQuickLookControllerProtocol {
 public:
  static constexpr double empty_height = 30;
  static constexpr double full_height = 178;
  static constexpr int tile_inset = 10;
  static constexpr const char* collection_identifier = "VLMComposerAttachmentViewController";

  VLMComposerAttachmentViewController();
  ~VLMComposerAttachmentViewController() override;

  std::weak_ptr<VLMComposerAttachmentViewControllerProtocol> composer_attachment_delegatex;
  std::shared_ptr<VLMQuickLookController> quick_look_controller;
  std::vector<VLMComposerAttachment> my_external_attachments;
  std::vector<VLMComposerAttachment> my_internal_attachments;
  // Where Open and Export copy to (the user's Downloads folder unless replaced).
  std::function<std::optional<std::filesystem::path>()> downloads_folder;
  // The chooser of attach_file (the desktop's unless replaced).
  using FileChooser = std::function<void(const nova::ui::FileChooserOptions&, Gtk::Window*, nova::ui::FileChooserCompletion)>;
  FileChooser choose_files = nova::ui::choose_files;

  Gtk::FlowBox& collection_view();
  Gtk::ScrolledWindow& scroll_view();
  // The owner's strip height: full while `dragging` or with tiles, else empty.
  virtual void update_height(bool dragging);

  void setup_view() override;
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;

  // A file (or folder, zipped) copied into the message as a tile; false when it could not be.
  bool add_external_attachment(const std::filesystem::path& file);
  // An inline image copied into the message; the copy's path, or none.
  std::optional<std::filesystem::path> add_internal_attachment(const std::filesystem::path& file);
  // Removes the tiles at those indexes (indexes out of range are skipped) and deletes their copies.
  void remove_attachments(const std::set<std::size_t>& indexes);
  // Sets the height at once and rebuilds the tiles on the next turn of the main queue.
  void reload_attachments();
  // Asks for files (several) and adds each as a tile.
  void attach_file();

  void run_attachment_action(const VLMComposerAttachment& attachment, vlm_composer_attachment_action action) override;
  // Space previews the first selected tile; BackSpace and Delete remove the selected tiles.
  bool handle_key_down(unsigned keyval);
  // Copies of the selected tiles' files in the temporary folder, put on the clipboard as files.
  void copy_selected();
  // The first of the files (a drop's or the clipboard's) added as a tile; false when none was.
  bool paste_files(const std::vector<std::filesystem::path>& files);
  // Reads the clipboard's files and pastes them.
  void paste_from_clipboard();
  // A drop of files: refused from this strip's own tiles, else paste_files.
  bool drop_files(const std::vector<std::filesystem::path>& files, bool from_strip);
  void quick_look_selected();
  bool preview_panel_handle_event(const VLMQuickLookKeyEvent& event) override;

  // The tiles' indexes that are selected, in order; the tile shown at an index.
  std::vector<std::size_t> selected_indexes();
  VLMComposerAttachmentCollectionViewItem* tile_at(std::size_t index);
  std::size_t tile_count();

 private:
  std::optional<VLMComposerAttachment> create_composer_attachment(const std::filesystem::path& file, bool internal);
  void update_composer_attachments(bool mark);
  void rebuild_tiles();
  std::optional<std::size_t> index_of(const VLMComposerAttachment& attachment) const;
  std::shared_ptr<VLMComposerAttachmentViewController> self();

  Gtk::FlowBox* collection_view_ = nullptr;
  Gtk::ScrolledWindow* scroll_view_ = nullptr;
  // The drag of a tile in flight, to know our own drops.
  Gdk::Drag* own_drag_ = nullptr;
  bool dragging_ = false;
};

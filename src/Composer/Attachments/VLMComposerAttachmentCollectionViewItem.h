// One tile of the attachment strip: 158 by 158, the file's thumbnail (else the icon of its type,
// else the "attach" picture) over its name, light grey while selected. Its menu (right click or
// the Menu key) offers Open, Show in Files, Export and Remove, which the strip carries out; the
// tile can be dragged out as its file.
#pragma once

#include "Actions/Records/VLMComposerAttachment.h"

#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/popovermenu.h>

#include <memory>
#include <optional>

enum class vlm_composer_attachment_action { open_attach, show_in_finder_attach, export_attach, remove_attach };

class VLMComposerAttachmentCollectionViewItemProtocol {
 public:
  virtual ~VLMComposerAttachmentCollectionViewItemProtocol() = default;
  virtual void run_attachment_action(const VLMComposerAttachment& attachment, vlm_composer_attachment_action action) = 0;
};

class VLMComposerAttachmentCollectionViewItem : public Gtk::FlowBoxChild {
 public:
  static constexpr int tile_size = 158;
  static constexpr int image_height = 128;
  static constexpr int thumbnail_size = 256;

  VLMComposerAttachmentCollectionViewItem();
  ~VLMComposerAttachmentCollectionViewItem() override;

  std::weak_ptr<VLMComposerAttachmentCollectionViewItemProtocol> composer_attachment_collection_view_item_delegatex;
  std::optional<VLMComposerAttachment> composer_attachment;

  // Shows the attachment: its name, and its picture once made.
  void configure(const VLMComposerAttachment& attachment);
  // Paints the selected state.
  void update_selection();
  Gtk::Picture& attach_image_view() { return image_; }
  Gtk::Label& attach_field() { return field_; }
  // True once the picture (thumbnail, icon or "attach") is shown.
  bool has_picture() const { return image_.get_paintable() != nullptr; }
  Gtk::PopoverMenu& build_menu();
  // The menu's entry of that action was chosen.
  void menu_action(vlm_composer_attachment_action action);

 protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  Gtk::Picture image_;
  Gtk::Label field_;
  std::unique_ptr<Gtk::PopoverMenu> menu_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

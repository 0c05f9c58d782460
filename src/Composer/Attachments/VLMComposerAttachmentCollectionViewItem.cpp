/*
 * Draws one attachment as a picture over a name and turns its context menu into calls on the
 * delegate. The constructor lays out the widgets and installs the "tile" actions; the popover that
 * names those actions is built at the first right click and then kept. The picture arrives through
 * a callback, which is tied to the tile's lifetime by a weak pointer. The tile does none of the
 * menu's work itself: it hands a copy of its attachment and the chosen action to the delegate.
 */
#include "Composer/Attachments/VLMComposerAttachmentCollectionViewItem.h"

#include "Platform/UI/DisplayCss.h"
#include "Platform/UI/Resources.h"
#include "Toolkit/Helpers/VLMFileIcon.h"

#include <gdkmm/display.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>

namespace {

// The selected look hangs on GTK's own :selected state, so no class has to be switched when the
// selection changes.
constexpr const char* tile_css = R"(
.nova-attachment-tile { border-radius: 16px; padding: 0; }
.nova-attachment-tile:selected { background-color: #d3d3d3; }
.nova-attachment-tile picture { border-radius: 16px; border: 1px solid #d3d3d3; }
)";

}  // namespace

VLMComposerAttachmentCollectionViewItem::VLMComposerAttachmentCollectionViewItem() {
  add_css_class("nova-attachment-tile");
  set_overflow(Gtk::Overflow::HIDDEN);
  set_size_request(tile_size, tile_size);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  image_.set_size_request(tile_size, image_height);
  image_.set_can_shrink(true);
  image_.set_content_fit(Gtk::ContentFit::CONTAIN);
  image_.set_overflow(Gtk::Overflow::HIDDEN);
  column->append(image_);
  field_.set_ellipsize(Pango::EllipsizeMode::END);
  field_.set_justify(Gtk::Justification::CENTER);
  // Keeps the label's natural width tiny, so a long name is cut with an ellipsis instead of
  // widening the tile. The expand flag below then gives it the real width, 158 less the two
  // margins of 10, so 138.
  field_.set_max_width_chars(1);
  field_.set_hexpand(true);
  field_.set_margin_start(10);
  field_.set_margin_end(10);
  // The name gets what the picture leaves: 158 - 128 = 30 pixels.
  field_.set_size_request(-1, tile_size - image_height);
  column->append(field_);
  set_child(*column);

  nova::ui::install_display_css(tile_css);

  auto actions = Gio::SimpleActionGroup::create();
  const std::pair<const char*, vlm_composer_attachment_action> entries[] = {
      {"open", vlm_composer_attachment_action::open_attach},
      {"show", vlm_composer_attachment_action::show_in_finder_attach},
      {"export", vlm_composer_attachment_action::export_attach},
      {"remove", vlm_composer_attachment_action::remove_attach}};
  for (const auto& [name, action] : entries) {
    // The action is captured by value because the entries array ends with the constructor.
    actions->add_action(name, [this, action = action] { menu_action(action); });
  }
  insert_action_group("tile", actions);

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this](int, double x, double y) {
    Gtk::PopoverMenu& menu = build_menu();
    // A one-pixel rectangle at the click, in the tile's coordinates, makes the menu open at the
    // pointer and not at the tile's edge.
    const Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
    menu.set_pointing_to(at);
    menu.popup();
  });
  add_controller(secondary);
}

VLMComposerAttachmentCollectionViewItem::~VLMComposerAttachmentCollectionViewItem() {
  *alive_ = false;
  // The popover was attached by hand with set_parent, so it has to be detached by hand before the
  // tile goes.
  if (menu_) menu_->unparent();
}

void VLMComposerAttachmentCollectionViewItem::configure(const VLMComposerAttachment& attachment) {
  composer_attachment = attachment;
  field_.set_text(attachment.name);
  set_tooltip_text(attachment.name);
  std::weak_ptr<bool> alive = alive_;
  // The callback tests the weak pointer before it touches image_, so a picture that comes after
  // the tile is gone is dropped. The request is larger than the picture area and is scaled down to
  // fit: 256 by 256 becomes 128 by 128.
  load_file_icon(attachment.local_url.string(), true, thumbnail_size, thumbnail_size,
                 [this, alive](Glib::RefPtr<Gdk::Paintable> picture) {
                   if (alive.expired()) return;
                   if (!picture) picture = nova::ui::image_named("attach");
                   image_.set_paintable(picture);
                 });
}

void VLMComposerAttachmentCollectionViewItem::update_selection() {
  // The selected state is drawn by the tile's style (":selected").
  queue_draw();
}

Gtk::PopoverMenu& VLMComposerAttachmentCollectionViewItem::build_menu() {
  if (!menu_) {
    auto model = Gio::Menu::create();
    auto actions = Gio::Menu::create();
    actions->append("Open", "tile.open");
    actions->append("Show in Files", "tile.show");
    actions->append("Export", "tile.export");
    model->append_section(actions);
    auto removal = Gio::Menu::create();
    removal->append("Remove", "tile.remove");
    model->append_section(removal);
    menu_ = std::make_unique<Gtk::PopoverMenu>(model);
    menu_->set_parent(*this);
    menu_->set_has_arrow(false);
  }
  return *menu_;
}

// Does nothing without a delegate or before configure has set an attachment. The locked pointer
// keeps the delegate alive during the call.
void VLMComposerAttachmentCollectionViewItem::menu_action(vlm_composer_attachment_action action) {
  auto delegate = composer_attachment_collection_view_item_delegatex.lock();
  if (!delegate || !composer_attachment) return;
  // The strip may drop this tile while it runs the action.
  const VLMComposerAttachment attachment = *composer_attachment;
  delegate->run_attachment_action(attachment, action);
}

void VLMComposerAttachmentCollectionViewItem::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::FlowBoxChild::size_allocate_vfunc(width, height, baseline);
  // GTK wants a widget with a popover attached by hand to present it on each allocation; otherwise
  // an open menu would not follow the tile.
  if (menu_) menu_->present();
}

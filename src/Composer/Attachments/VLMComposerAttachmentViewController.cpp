/*
 * Keeps the open message's attachments in two lists, external ones shown as tiles and internal
 * ones without a tile, and writes both back to the message after a change. Files from the chooser,
 * the clipboard and a drop all pass through add_external_attachment and
 * create_composer_attachment. A change to the external list sets the strip's height at once but
 * rebuilds the tiles in a later turn of the main queue. After that rebuild a tile's index is its
 * attachment's index in the external list; until then the two can differ, so indexes taken from
 * the selection are checked against the list's size before use.
 */
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"

#include "Composer/Attachments/VLMAttachmentFileCopies.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/FileReveal.h"
#include "Store/Files/VLMPathUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/display.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The files of a GdkFileList value.
std::vector<fs::path> files_of(const GValue* value) {
  std::vector<fs::path> files;
  // A value of another type, or none, gives an empty list, which callers take as nothing to
  // attach.
  if (!value || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return files;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  if (!list) return files;
  GSList* items = gdk_file_list_get_files(list);
  for (GSList* item = items; item; item = item->next) {
    // A file without a local path, such as one on some remote locations, gives null here and is
    // skipped.
    if (char* path = g_file_get_path(G_FILE(item->data))) {
      // Normalised by text alone: "/a/b/../c.pdf" becomes "/a/c.pdf" without a look at the disk.
      files.emplace_back(fs::path(path).lexically_normal());
      g_free(path);
    }
  }
  // Frees only the list's links; the files still belong to the GdkFileList.
  g_slist_free(items);
  return files;
}

// A content provider of the files as a file list (and, through GTK, as a URI list).
GdkContentProvider* file_list_provider(const std::vector<fs::path>& files) {
  std::vector<GFile*> handles;
  for (const auto& file : files) handles.push_back(g_file_new_for_path(file.c_str()));
  GdkFileList* list = gdk_file_list_new_from_array(handles.data(), handles.size());
  GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
  // The provider holds its own copy of the list and the list its own references to the files, so
  // both are let go here. The provider itself goes to the caller, who owns that one reference.
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  for (GFile* handle : handles) g_object_unref(handle);
  return provider;
}

}  // namespace

// The folder is kept as a function and asked anew for each Open or Export, not looked up once
// here.
VLMComposerAttachmentViewController::VLMComposerAttachmentViewController()
    : downloads_folder([] { return VLMPathUtility::downloads_directory_url(); }) {}

VLMComposerAttachmentViewController::~VLMComposerAttachmentViewController() = default;

// Works only while a shared_ptr owns the strip; called from the constructor, shared_from_this
// would throw.
std::shared_ptr<VLMComposerAttachmentViewController> VLMComposerAttachmentViewController::self() {
  return std::static_pointer_cast<VLMComposerAttachmentViewController>(shared_from_this());
}

// Built at the first call and reused, so callers may ask for it in any order. The widget is
// managed: its GTK parent owns it, and the member is just a pointer to it.
Gtk::FlowBox& VLMComposerAttachmentViewController::collection_view() {
  if (!collection_view_) {
    collection_view_ = Gtk::make_managed<Gtk::FlowBox>();
    collection_view_->set_name(collection_identifier);
    ovl_accessibility::announce(*collection_view_, vlm_localized("Attachments"));
    // Tiles fill columns of one: a single row that grows to the right.
    collection_view_->set_orientation(Gtk::Orientation::VERTICAL);
    collection_view_->set_min_children_per_line(1);
    collection_view_->set_max_children_per_line(1);
    collection_view_->set_selection_mode(Gtk::SelectionMode::MULTIPLE);
    // One click only selects, which leaves it free for choosing several tiles.
    collection_view_->set_activate_on_single_click(false);
    collection_view_->set_homogeneous(true);
    collection_view_->set_row_spacing(0);
    collection_view_->set_column_spacing(tile_inset);
    collection_view_->set_valign(Gtk::Align::START);
    collection_view_->set_halign(Gtk::Align::START);
    collection_view_->set_margin(tile_inset);
    collection_view_->set_focusable(true);
    collection_view_->signal_selected_children_changed().connect([this] {
      for (std::size_t i = 0; i < tile_count(); ++i) {
        if (auto* tile = tile_at(i)) tile->update_selection();
      }
      // The key controller sits on this box, so the box needs the focus for Space, Delete and the
      // Ctrl keys to reach it after a selection by mouse.
      if (!selected_indexes().empty()) collection_view_->grab_focus();
    });
  }
  return *collection_view_;
}

Gtk::ScrolledWindow& VLMComposerAttachmentViewController::scroll_view() {
  if (!scroll_view_) {
    scroll_view_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Only sideways scrolling: the tiles form one row, and the strip's height is set by its owner
    // through update_height.
    scroll_view_->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    scroll_view_->set_overlay_scrolling(true);
    scroll_view_->set_has_frame(false);
    scroll_view_->add_css_class("view");
    scroll_view_->set_child(collection_view());
  }
  return *scroll_view_;
}

void VLMComposerAttachmentViewController::setup_view() {
  // A cast to a reference, so a root view of another class throws std::bad_cast here instead of
  // failing later.
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.add_subview(scroll_view());
  fill_superview(scroll_view());

  std::weak_ptr<VLMComposerAttachmentViewController> weak = self();
  auto drop = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  drop->signal_enter().connect(
      [weak](double, double) {
        if (auto strip = weak.lock()) {
          // Opens even an empty strip to full height during the drag, so there is room to drop on.
          // The flag is kept because a reload in the meantime would otherwise size the strip by
          // its list alone.
          strip->dragging_ = true;
          strip->update_height(true);
        }
        return Gdk::DragAction::COPY;
      },
      false);
  drop->signal_leave().connect([weak] {
    if (auto strip = weak.lock()) {
      strip->dragging_ = false;
      strip->update_height(false);
    }
  });
  // A plain pointer on purpose: a counted reference held by the target's own handler would form a
  // cycle and keep the target alive.
  Gtk::DropTarget* target = drop.get();
  drop->signal_drop().connect(
      [weak, target](const Glib::ValueBase& value, double, double) {
        auto strip = weak.lock();
        if (!strip) return false;
        const auto current = target->get_current_drop();
        // Null when the drag comes from another application; such a drop never counts as the
        // strip's own.
        const auto drag = current ? current->get_drag() : Glib::RefPtr<Gdk::Drag>();
        const bool from_strip = drag && strip->own_drag_ && drag->gobj() == strip->own_drag_->gobj();
        // Cleared before the files are added, since reload_attachments sizes the strip by this
        // flag.
        strip->dragging_ = false;
        const bool added = strip->drop_files(files_of(value.gobj()), from_strip);
        // Needed when nothing was added: no reload runs then, and an empty strip would stay open.
        strip->update_height(false);
        return added;
      },
      false);
  root.add_controller(drop);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [weak](guint keyval, guint, Gdk::ModifierType state) {
        auto strip = weak.lock();
        if (!strip) return false;
        if ((state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK) {
          if (keyval == GDK_KEY_c || keyval == GDK_KEY_C) {
            strip->copy_selected();
            return true;
          }
          if (keyval == GDK_KEY_v || keyval == GDK_KEY_V) {
            strip->paste_from_clipboard();
            return true;
          }
          // Other Ctrl combinations are passed on, so Ctrl+Delete, for one, does not remove a
          // tile.
          return false;
        }
        return strip->handle_key_down(keyval);
      },
      false);
  collection_view().add_controller(keys);

  root.signal_map().connect([weak] {
    auto strip = weak.lock();
    if (!strip) return;
    // The owner may have laid the strip out after the message came.
    strip->update_height(strip->dragging_);
    // Waits for the map because the strip needs a window first. quick_look_selected makes the
    // controller itself if it is still missing, so there is one per strip either way.
    if (!strip->quick_look_controller && strip->window()) {
      strip->quick_look_controller = std::make_shared<VLMQuickLookController>();
      strip->quick_look_controller->quick_look_delegatex = strip;
    }
  });
}

// Splits the message's list into the two kept here, replacing what the last message left. Nothing
// is written back and the message is not marked modified, as showing it changes nothing. A null
// message empties the strip.
void VLMComposerAttachmentViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  VLMComposerBaseViewController::set_composer_message(message);
  my_external_attachments.clear();
  my_internal_attachments.clear();
  if (message) {
    for (const auto& attachment : message->attachments()) {
      (attachment.is_internal ? my_internal_attachments : my_external_attachments).push_back(attachment);
    }
  }
  reload_attachments();
}

// Internal attachments do not count: a message that has only those keeps the strip at its empty
// height unless a drag is over it.
void VLMComposerAttachmentViewController::update_height(bool dragging) {
  const auto owner = composer_attachment_delegatex.lock();
  if (!owner) return;
  owner->set_attachments_height(dragging || !my_external_attachments.empty() ? full_height : empty_height);
}

void VLMComposerAttachmentViewController::reload_attachments() {
  update_height(dragging_);
  std::weak_ptr<VLMComposerAttachmentViewController> weak = self();
  // Put off because a removal can start in a tile's own menu, and rebuilding at once would destroy
  // that tile while its handler still runs. Each queued rebuild reads the list as it is by then,
  // so after three files are added in one go even the first shows all three.
  nova::DispatchQueue::main()->async([weak] {
    if (auto strip = weak.lock()) strip->rebuild_tiles();
  });
}

// Starts from nothing each time, so the selection is lost with the old tiles.
void VLMComposerAttachmentViewController::rebuild_tiles() {
  Gtk::FlowBox& tiles = collection_view();
  while (Gtk::FlowBoxChild* child = tiles.get_child_at_index(0)) tiles.remove(*child);
  const std::weak_ptr<VLMComposerAttachmentCollectionViewItemProtocol> delegate = self();
  for (const auto& attachment : my_external_attachments) {
    auto* tile = Gtk::make_managed<VLMComposerAttachmentCollectionViewItem>();
    tile->composer_attachment_collection_view_item_delegatex = delegate;
    tile->configure(attachment);
    // A tile drags out as its file.
    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::COPY);
    // The path is copied into the handler, which therefore does not depend on the attachment's
    // place in the list.
    const fs::path file = attachment.local_url;
    drag->signal_prepare().connect(
        [file](double, double) {
          // The wrapper takes over the reference that file_list_provider returned, so it is not
          // released here.
          return Glib::wrap(file_list_provider({file}));
        },
        false);
    std::weak_ptr<VLMComposerAttachmentViewController> weak = self();
    drag->signal_drag_begin().connect([weak](const Glib::RefPtr<Gdk::Drag>& begun) {
      // Remembered so that the drop handler can tell a tile of this strip from a file brought from
      // elsewhere.
      if (auto strip = weak.lock()) strip->own_drag_ = begun.get();
    });
    drag->signal_drag_end().connect([weak](const Glib::RefPtr<Gdk::Drag>&, bool) {
      if (auto strip = weak.lock()) strip->own_drag_ = nullptr;
    });
    tile->add_controller(drag);
    tiles.append(*tile);
  }
}

// Prepares the file for the message's folder, then adds the result to one of the two lists and
// writes both to the message. When the preparation fails, the lists and the message stay as they
// were. Only an external attachment reloads the tiles and marks the message modified.
std::optional<VLMComposerAttachment> VLMComposerAttachmentViewController::create_composer_attachment(const fs::path& file,
                                                                                                    bool internal) {
  const auto& message = composer_message();
  // Without a message there is no folder, and the preparation is told so by an empty optional.
  const std::optional<fs::path> folder = message ? message->composer_folder() : std::nullopt;
  auto attachment = VLMComposerProxyMessageUtility::prepare_attach(file, internal, folder);
  if (!attachment) {
    log_warn("prepare_attach create_composer_attachment");
    return std::nullopt;
  }
  if (internal) {
    my_internal_attachments.push_back(*attachment);
  } else {
    my_external_attachments.push_back(*attachment);
    reload_attachments();
  }
  update_composer_attachments(!internal);
  return attachment;
}

void VLMComposerAttachmentViewController::update_composer_attachments(bool mark) {
  const auto& message = composer_message();
  if (!message) return;
  // The message's whole list is replaced, external attachments first and internal ones after them.
  // Both have to be joined here, as one left out would vanish from the message.
  std::vector<VLMComposerAttachment> all = my_external_attachments;
  all.insert(all.end(), my_internal_attachments.begin(), my_internal_attachments.end());
  message->attachments() = std::move(all);
  if (mark) message->mark_modified();
}

std::optional<fs::path> VLMComposerAttachmentViewController::add_internal_attachment(const fs::path& file) {
  const auto attachment = create_composer_attachment(file, true);
  if (!attachment) {
    log_warn("add_internal_attachment create_composer_attachment");
    return std::nullopt;
  }
  // The path of the prepared attachment, which is the one to refer to, not the path passed in.
  return attachment->local_url;
}

bool VLMComposerAttachmentViewController::add_external_attachment(const fs::path& file) {
  const auto attachment = create_composer_attachment(file, false);
  if (!attachment) {
    log_warn("add_external_attachment create_composer_attachment");
    return false;
  }
  if (!index_of(*attachment)) {
    log_warn("add_external_attachment attachment_index");
    return false;
  }
  return true;
}

// Compares keys because callers hold copies of the record, not the list's own element. It searches
// the external list only, so an internal attachment gives none.
std::optional<std::size_t> VLMComposerAttachmentViewController::index_of(const VLMComposerAttachment& attachment) const {
  const std::string key = attachment.attachment_key();
  for (std::size_t i = 0; i < my_external_attachments.size(); ++i) {
    if (my_external_attachments[i].attachment_key() == key) return i;
  }
  return std::nullopt;
}

void VLMComposerAttachmentViewController::remove_attachments(const std::set<std::size_t>& indexes) {
  std::set<std::size_t> valid;
  for (const std::size_t index : indexes) {
    // Drops indexes beyond the list, which a selection can hold while the tiles still await their
    // rebuild.
    if (index < my_external_attachments.size()) valid.insert(index);
  }
  if (valid.empty()) return;
  for (const std::size_t index : valid) {
    std::error_code error;
    // Deletes the attachment's own file. A file already gone is no error, and one that cannot be
    // deleted is logged while its entry still leaves the list.
    fs::remove(my_external_attachments[index].local_url, error);
    if (error) log_error("cannot delete comaposer attach " + error.message());
  }
  // From the highest index down, so that an erase does not shift the ones still to come: {0, 2} in
  // [a, b, c] erases c, then a, and leaves [b]. Upwards, index 2 would lie past the end after the
  // first erase.
  for (auto index = valid.rbegin(); index != valid.rend(); ++index) {
    my_external_attachments.erase(my_external_attachments.begin() + static_cast<std::ptrdiff_t>(*index));
  }
  reload_attachments();
  update_composer_attachments(true);
}

void VLMComposerAttachmentViewController::attach_file() {
  nova::ui::FileChooserOptions options;
  options.title = "Attach Files";
  options.accept_label = "Attach";
  options.multiple = true;
  std::weak_ptr<VLMComposerAttachmentViewController> weak = self();
  // The strip may close while the dialog is open; the weak pointer then makes the answer do
  // nothing.
  choose_files(options, window(), [weak](std::vector<std::string> paths) {
    auto strip = weak.lock();
    if (!strip) return;
    // Each file is added separately, so one that is refused does not hold back the rest.
    for (const auto& path : paths) strip->add_external_attachment(path);
  });
}

void VLMComposerAttachmentViewController::run_attachment_action(const VLMComposerAttachment& attachment,
                                                               vlm_composer_attachment_action action) {
  switch (action) {
    case vlm_composer_attachment_action::open_attach: {
      // The handler gets a copy in the downloads folder, so what another program saves does not go
      // into the message's file. If the copy cannot be made, nothing opens.
      const auto copy = vlm_copy_attachment_into(attachment.local_url, attachment.name, downloads_folder());
      if (copy) vlm_open_attachment_copy(*copy, attachment.local_url);
      return;
    }
    case vlm_composer_attachment_action::show_in_finder_attach:
      // Shows the message's own file where it lies; unlike Export, no copy is made.
      nova::ui::reveal_file(attachment.local_url);
      return;
    case vlm_composer_attachment_action::export_attach: {
      const auto copy = vlm_copy_attachment_into(attachment.local_url, attachment.name, downloads_folder());
      if (copy) nova::ui::reveal_file(*copy);
      return;
    }
    case vlm_composer_attachment_action::remove_attach:
      // The index is looked up now, as the list may have changed since the tile was made; an
      // attachment no longer there is ignored.
      if (const auto index = index_of(attachment)) remove_attachments({*index});
      return;
  }
}

// True means the key was used up and goes no further. That holds for Space and Delete with nothing
// selected too, where the called methods simply return.
bool VLMComposerAttachmentViewController::handle_key_down(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      quick_look_selected();
      return true;
    case GDK_KEY_BackSpace:
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: {
      const auto selected = selected_indexes();
      remove_attachments(std::set<std::size_t>(selected.begin(), selected.end()));
      return true;
    }
    default:
      return false;
  }
}

void VLMComposerAttachmentViewController::copy_selected() {
  const auto selected = selected_indexes();
  if (selected.empty()) return;
  // The clipboard gets copies under the attachments' names, made in the temporary folder, so a
  // later removal from the message does not take the pasted file away.
  const fs::path temp(VLMConfig::shared().app_system_temp_path);
  std::vector<fs::path> copies;
  for (const std::size_t index : selected) {
    if (index >= my_external_attachments.size()) continue;
    const auto& attachment = my_external_attachments[index];
    if (auto copy = vlm_copy_attachment_into(attachment.local_url, attachment.name, temp)) copies.push_back(*copy);
  }
  GdkContentProvider* provider = file_list_provider(copies);
  gdk_clipboard_set_content(Gdk::Display::get_default()->get_clipboard()->gobj(), provider);
  // The clipboard takes its own reference, so the one held here is released next.
  g_object_unref(provider);
}

// Attaches the first file of the list alone: of three pasted files, the other two are left out.
// False for an empty list or a file that was refused.
bool VLMComposerAttachmentViewController::paste_files(const std::vector<fs::path>& files) {
  if (files.empty()) return false;
  return add_external_attachment(files.front().lexically_normal());
}

void VLMComposerAttachmentViewController::paste_from_clipboard() {
  std::weak_ptr<VLMComposerAttachmentViewController> weak = self();
  // A C callback carries just one pointer, so the weak pointer travels on the heap. The callback
  // puts it into a unique_ptr first, which frees it even when the strip is gone or the read fails.
  auto* holder = new std::weak_ptr<VLMComposerAttachmentViewController>(weak);
  gdk_clipboard_read_value_async(
      Gdk::Display::get_default()->get_clipboard()->gobj(), GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<VLMComposerAttachmentViewController>> weak_strip(
            static_cast<std::weak_ptr<VLMComposerAttachmentViewController>*>(data));
        // Null when the clipboard offers no file list. The value belongs to the clipboard and is
        // not freed here.
        const GValue* value = gdk_clipboard_read_value_finish(GDK_CLIPBOARD(source), result, nullptr);
        auto strip = weak_strip->lock();
        if (strip && value) strip->paste_files(files_of(value));
      },
      holder);
}

bool VLMComposerAttachmentViewController::drop_files(const std::vector<fs::path>& files, bool from_strip) {
  // Without this, letting a tile go over its own strip would attach the same file a second time.
  if (from_strip) return false;
  return paste_files(files);
}

// Previews the leftmost selected tile, as the indexes come sorted. An index past the list,
// possible before a pending rebuild, is ignored.
void VLMComposerAttachmentViewController::quick_look_selected() {
  const auto selected = selected_indexes();
  if (selected.empty() || selected.front() >= my_external_attachments.size()) return;
  if (!quick_look_controller) {
    quick_look_controller = std::make_shared<VLMQuickLookController>();
    quick_look_controller->quick_look_delegatex = self();
  }
  quick_look_controller->show_quick_look(my_external_attachments[selected.front()].local_url);
}

// Lets the arrow keys in the preview move the strip's selection, one tile a press and without
// wrapping. Of three tiles with index 1 selected, Right goes to 2 and a further Right stays there.
// With nothing selected, either arrow picks the first tile. Arrow keys are used up even when the
// strip is empty.
bool VLMComposerAttachmentViewController::preview_panel_handle_event(const VLMQuickLookKeyEvent& event) {
  const bool left = event.keyval == GDK_KEY_Left || event.keyval == GDK_KEY_KP_Left;
  const bool right = event.keyval == GDK_KEY_Right || event.keyval == GDK_KEY_KP_Right;
  if (!left && !right) return false;
  const std::size_t count = tile_count();
  if (count == 0) return true;
  const auto selected = selected_indexes();
  std::size_t index = 0;
  if (!selected.empty()) {
    index = selected.front();
    if (left && index > 0) --index;
    if (right && index + 1 < count) ++index;
  }
  // The box allows several selected tiles, so the old ones have to be cleared or the new one would
  // only join them.
  collection_view().unselect_all();
  if (auto* tile = tile_at(index)) collection_view().select_child(*tile);
  quick_look_selected();
  return true;
}

std::vector<std::size_t> VLMComposerAttachmentViewController::selected_indexes() {
  std::vector<std::size_t> indexes;
  for (Gtk::FlowBoxChild* child : collection_view().get_selected_children()) {
    const int index = child->get_index();
    if (index >= 0) indexes.push_back(static_cast<std::size_t>(index));
  }
  // Sorted because callers take the front as the leftmost tile.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// Null when the index has no tile, since the cast passes a null child through.
VLMComposerAttachmentCollectionViewItem* VLMComposerAttachmentViewController::tile_at(std::size_t index) {
  return dynamic_cast<VLMComposerAttachmentCollectionViewItem*>(
      collection_view().get_child_at_index(static_cast<int>(index)));
}

// Counts the tiles on show by asking for each index until one is empty; before a pending rebuild
// this can differ from the size of the external list.
std::size_t VLMComposerAttachmentViewController::tile_count() {
  std::size_t count = 0;
  while (collection_view().get_child_at_index(static_cast<int>(count))) ++count;
  return count;
}

// The composer's attachments: every file and inline image goes through the attachment strip,
// which keeps the message's list; the menu's Attach Files asks the strip to choose files; the
// strip sets its own height in the window's layout.
#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Toolkit/Controllers/VLMControllerView.h"

#include <gtk/gtk.h>
#include <gtkmm/constraint.h>

std::shared_ptr<VLMComposerAttachmentViewController> VLMComposerViewController::attachment_strip() {
  auto strip = std::dynamic_pointer_cast<VLMComposerAttachmentViewController>(attachment_view_controller_);
  if (!strip) {
    strip = std::make_shared<VLMComposerAttachmentViewController>();
    strip->composer_attachment_delegatex = shared_composer();
    attachment_view_controller_ = strip;
  }
  return strip;
}

void VLMComposerViewController::attach_file() { attachment_strip()->attach_file(); }

std::optional<std::filesystem::path> VLMComposerViewController::add_internal_attachment(
    const std::filesystem::path& file) {
  return attachment_strip()->add_internal_attachment(file);
}

void VLMComposerViewController::add_external_attachment(const std::filesystem::path& file) {
  attachment_strip()->add_external_attachment(file);
}

void VLMComposerViewController::set_attachments_height(double height) {
  if (!attachments_h_constraint || attachments_h_constraint->get_constant() == height || !is_view_loaded()) return;
  // A constraint's constant is fixed: the strip's height constraint is replaced by one of the
  // new height.
  GtkLayoutManager* layout = gtk_widget_get_layout_manager(view().gobj());
  if (!layout || !GTK_IS_CONSTRAINT_LAYOUT(layout)) return;
  gtk_constraint_layout_remove_constraint(GTK_CONSTRAINT_LAYOUT(layout), attachments_h_constraint->gobj());
  attachments_h_constraint = pin_height(attachment_strip()->view(), height);
}

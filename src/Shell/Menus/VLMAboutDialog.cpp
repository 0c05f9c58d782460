/*
 * Builds the about dialog on first use and presents the same instance on later calls. The texts
 * are set once, while the parent is updated on each call.
 */
#include "Shell/Menus/VLMAboutDialog.h"

#include "BuildSettings.h"

#include <gtkmm/aboutdialog.h>

#include <memory>
#include <string>

namespace VLMAboutDialog {

namespace {

// The holder is deliberately left allocated, so the dialog is not destroyed among the static
// objects at exit.
std::unique_ptr<Gtk::AboutDialog>& open_dialog() {
  static auto* dialog = new std::unique_ptr<Gtk::AboutDialog>();
  return *dialog;
}

std::unique_ptr<Gtk::AboutDialog> make_dialog() {
  auto dialog = std::make_unique<Gtk::AboutDialog>();
  dialog->set_program_name(nova::build::display_title);
  dialog->set_version(std::string(nova::build::app_short_version) + " (" + nova::build::app_version + ")");
  dialog->set_license_type(Gtk::License::CUSTOM);
  dialog->set_license(nova::build::app_license);
  dialog->set_logo_icon_name(icon_name);
  // Closing only hides the dialog, so the held instance can be presented again.
  dialog->set_hide_on_close(true);
  return dialog;
}

}  // namespace

Gtk::AboutDialog& show(Gtk::Window* parent) {
  auto& dialog = open_dialog();
  if (!dialog) dialog = make_dialog();
  if (parent) {
    dialog->set_transient_for(*parent);
  } else {
    // Clears a parent left by an earlier call.
    dialog->unset_transient_for();
  }
  dialog->present();
  return *dialog;
}

}  // namespace VLMAboutDialog

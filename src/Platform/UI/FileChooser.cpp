/*
 * Builds a native chooser from the options, shows it and returns; the answer arrives later in the
 * response handler. Between the two, the set in open_choosers holds the reference that keeps the
 * chooser alive once choose_files has returned. The handler takes the chooser out of that set,
 * reads the paths if it was accepted and passes them to the completion.
 */
#include "Platform/UI/FileChooser.h"

#include <giomm/file.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/window.h>

#include <set>

namespace nova::ui {

namespace {

// The choosers on screen; each is dropped when it has answered.
std::set<Glib::RefPtr<Gtk::FileChooserNative>>& open_choosers() {
  static std::set<Glib::RefPtr<Gtk::FileChooserNative>> choosers;
  return choosers;
}

Gtk::FileChooser::Action gtk_action(FileChooserOptions::Action action) {
  switch (action) {
    case FileChooserOptions::Action::open: return Gtk::FileChooser::Action::OPEN;
    case FileChooserOptions::Action::save: return Gtk::FileChooser::Action::SAVE;
    case FileChooserOptions::Action::select_folder: return Gtk::FileChooser::Action::SELECT_FOLDER;
  }
  // Reached only by a value outside the enumeration.
  return Gtk::FileChooser::Action::OPEN;
}

std::vector<std::string> chosen_paths(const Glib::RefPtr<Gtk::FileChooserNative>& chooser) {
  std::vector<std::string> paths;
  // The list and each item taken from it are owned here and have to be released; a null list gives
  // no paths.
  GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser->gobj()));
  for (guint i = 0; files && i < g_list_model_get_n_items(files); ++i) {
    auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
    // A file without a local path gives null and is left out, so the result can be shorter than
    // the selection.
    if (char* path = file ? g_file_get_path(file) : nullptr) {
      paths.emplace_back(path);
      g_free(path);
    }
    if (file) g_object_unref(file);
  }
  if (files) g_object_unref(files);
  return paths;
}

}  // namespace

void choose_files(const FileChooserOptions& options, Gtk::Window* parent, FileChooserCompletion completion) {
  auto chooser = Gtk::FileChooserNative::create(options.title, gtk_action(options.action), options.accept_label, "");
  if (parent) chooser->set_transient_for(*parent);
  chooser->set_modal(true);
  // Saving names one file, so a request for several is ignored there.
  chooser->set_select_multiple(options.multiple && options.action != FileChooserOptions::Action::save);
  if (!options.initial_folder.empty()) chooser->set_current_folder(Gio::File::create_for_path(options.initial_folder));
  if (options.action == FileChooserOptions::Action::save && !options.initial_name.empty()) {
    chooser->set_current_name(options.initial_name);
  }
  for (const auto& filter : options.filters) {
    auto gtk_filter = Gtk::FileFilter::create();
    gtk_filter->set_name(filter.name);
    for (const auto& pattern : filter.patterns) gtk_filter->add_pattern(pattern);
    for (const auto& type : filter.mime_types) gtk_filter->add_mime_type(type);
    chooser->add_filter(gtk_filter);
  }
  Gtk::FileChooserNative* raw = chooser.get();
  // The handler captures the bare pointer: a counted reference would let the chooser own itself
  // through its own signal and keep it from being freed.
  chooser->signal_response().connect([raw, completion = std::move(completion)](int response) {
    // Keep the chooser alive until this handler has returned.
    Glib::RefPtr<Gtk::FileChooserNative> self;
    for (const auto& open : open_choosers()) {
      if (open.get() == raw) self = open;
    }
    open_choosers().erase(self);
    std::vector<std::string> paths;
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT) && self) paths = chosen_paths(self);
    if (completion) completion(std::move(paths));
  });
  // Inserted before show, so the handler finds the chooser however soon the answer comes.
  open_choosers().insert(chooser);
  chooser->show();
}

}  // namespace nova::ui

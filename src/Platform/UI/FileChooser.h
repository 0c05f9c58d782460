// Open, save and folder panels through the desktop's file chooser (the portal where there is
// one, GTK's own dialog otherwise). The completion runs once with the chosen paths, or with none
// when the user cancelled. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace nova::ui {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;    // "*.eml"
  std::vector<std::string> mime_types;  // "message/rfc822"
};

struct FileChooserOptions {
  enum class Action { open, save, select_folder };
  Action action = Action::open;
  std::string title;
  std::string accept_label;  // empty: the chooser's own
  bool multiple = false;     // open and select_folder only
  std::string initial_folder;
  std::string initial_name;  // save only
  std::vector<FileFilter> filters;
};

using FileChooserCompletion = std::function<void(std::vector<std::string> paths)>;

// `parent` may be null.
void choose_files(const FileChooserOptions& options, Gtk::Window* parent, FileChooserCompletion completion);

}  // namespace nova::ui

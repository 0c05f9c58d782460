// The application's menu bar before VLMAppMenu completes it: Nova, File, Edit, View and Window.
// Entries that reach the application delegate name its application actions ("app.about",
// "app.preferences", "app.quit", "app.compose-new-message", "app.refresh-inboxes",
// "app.print", "app.show-main-window"), which show as disabled until the delegate adds them;
// Edit lists Undo and Redo ("win.undo", "win.redo", the main window's undo manager) and Find
// ("win.find", the main window's search box); the Window menu's three entries are GTK's own
// window actions.
#pragma once

#include <giomm/menu.h>

#include <string>
#include <utility>
#include <vector>

namespace VLMMenuBar {

// A new menu bar of the five menus, in this order; the Nova menu lists "Support"
// ("app.show-support") when `with_support`.
Glib::RefPtr<Gio::Menu> main_menu(bool with_support = false);

// The accelerators of its entries: detailed action name and accelerator.
const std::vector<std::pair<std::string, std::string>>& accelerators();

}  // namespace VLMMenuBar

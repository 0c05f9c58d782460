// The file chooser and the clipboard, through the desktop's own dialogs and clipboard.
#include "Platform/UI/Clipboard.h"
#include "Platform/UI/FileChooser.h"
#include "guisupport/GuiTest.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

class ChoosersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }

  // GTK's own chooser dialog (there is no portal in the test session).
  static GtkWidget* chooser_dialog() {
    GtkWidget* found = nullptr;
    wait_until([&] {
      for (Gtk::Window* window : toplevel_windows()) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(window->gobj()) && window->get_visible()) found = GTK_WIDGET(window->gobj());
      }
      return found != nullptr;
    }, std::chrono::seconds(10));
    return found;
  }

  // The rows of the list the chooser shows; it gets them once its folder has been read.
  static int listed_rows(GtkWidget* widget) {
    if (GTK_IS_TREE_VIEW(widget) && gtk_widget_get_mapped(widget)) {
      GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
      if (model) return gtk_tree_model_iter_n_children(model, nullptr);
    }
    int rows = 0;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      rows += listed_rows(child);
    }
    return rows;
  }
};

TEST_F(ChoosersTest, OpenGivesTheChosenFileAndCancelGivesNone) {
  ScratchFolder folder;
  const auto file = folder / "invite.ics";
  write_file(file, "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
  Gtk::Window parent;
  parent.present();
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "cancel");
    std::optional<std::vector<std::string>> chosen;
    nova::ui::FileChooserOptions options;
    options.title = "Attach Files";
    options.multiple = true;
    options.initial_folder = folder.path().string();
    options.filters = {{"Calendar", {"*.ics"}, {}}};
    nova::ui::choose_files(options, &parent, [&](std::vector<std::string> paths) { chosen = std::move(paths); });
    GtkWidget* dialog = chooser_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Attach Files");
    EXPECT_FALSE(chosen);
    // The dialog lists its folder first (answering before would cancel that and show an error).
    ASSERT_TRUE(wait_until([&] { return listed_rows(dialog) > 0; }));
    if (accept) {
      GFile* gfile = g_file_new_for_path(file.c_str());
      ASSERT_TRUE(gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), gfile, nullptr));
      ASSERT_TRUE(wait_until([&] {
        GListModel* selected = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        const bool ready = g_list_model_get_n_items(selected) == 1;
        g_object_unref(selected);
        return ready;
      }));
      g_object_unref(gfile);
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    } else {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    ASSERT_TRUE(wait_until([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, accept ? std::vector<std::string>{file.string()} : std::vector<std::string>{});
    spin_for(std::chrono::milliseconds(50));
  }
  // Nothing went wrong inside the chooser (it would have shown its own message).
  for (Gtk::Window* window : toplevel_windows()) {
    EXPECT_FALSE(GTK_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) << gtk_window_get_title(window->gobj());
  }
}

TEST_F(ChoosersTest, TextCopiedCanBeReadBack) {
  nova::ui::copy_text("alice@example.org, bob@example.net");
  std::optional<std::optional<std::string>> read;
  nova::ui::read_text([&](std::optional<std::string> text) { read = std::move(text); });
  ASSERT_TRUE(wait_until([&] { return read.has_value(); }));
  EXPECT_EQ(*read, "alice@example.org, bob@example.net");
}

}  // namespace

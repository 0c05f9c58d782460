// Keys typed with xdotool into a window whose main view holds a table and a text entry: "e"
// archives the selected threads while the table has the focus and is typed into the entry while
// the entry has it.
#include "App/Shortcuts/VLMKeyBoardEvents.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/listview.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// Types real keys into a GTK window and checks which side receives them: the shortcut commands or
// the text entry. VLMKeyBoardEvents watches the window, asks the main view whether it has the
// focus and runs its commands on this recorder, which turns each call into a line of text. The
// test moves the focus from the list to the entry and sends the same key both times.
class WindowRecordingCommands : public VLMShortcutCommands {
 public:
  std::vector<std::string> ran;
  // Two empty references whatever the list shows, so the "2 threads" expected below comes from
  // here and not from the table's single selection.
  VLMThreadRefs selected_threads() override { return VLMThreadRefs(2); }
  void run_action(vlm_action_type type, std::optional<VLMThreadRefs> threads) override {
    // A missing thread list is written as 0, the same as an empty one.
    ran.push_back(std::string(vlm_action_type_text(type)) + " with " + std::to_string(threads ? threads->size() : 0) +
                  " threads");
  }
  void set_read(bool) override { ran.push_back("set_read"); }
};

// The main view: its focus question answered from the window's focus widget.
class StandInMainView : public VLMMainViewFocusProtocol {
 public:
  Gtk::Window* window = nullptr;
  Gtk::Widget* view = nullptr;
  bool focus_in_main_view() override {
    // The focus usually sits on an inner widget, such as a list row, so the walk goes up through
    // the parents. Without any focus the loop does not run and the answer is false.
    for (Gtk::Widget* widget = window->get_focus(); widget; widget = widget->get_parent())
      if (widget == view) return true;
    return false;
  }
};

TEST(VLMShortcutWindow, KeysRunCommandsInTheMainViewAndTypeIntoText) {
  ASSERT_TRUE(gtk_ready()) << "no display";
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(400, 300);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto rows = Gtk::StringList::create({"first", "second", "third"});
  auto factory = Gtk::SignalListItemFactory::create();
  // Setup makes the label once for each list item; bind fills in the text and may run again when
  // an item is reused for another row.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label && text) label->set_text(text->get_string());
  });
  auto* table = Gtk::make_managed<Gtk::ListView>(Gtk::SingleSelection::create(rows), factory);
  table->set_vexpand(true);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  box->append(*table);
  box->append(*entry);
  window->set_child(*box);

  auto commands = std::make_shared<WindowRecordingCommands>();
  auto main_view = std::make_shared<StandInMainView>();
  // A plain pointer: window is declared before main_view and events, so it is destroyed after
  // them.
  main_view->window = window.get();
  // The box holds both the list and the entry, so the focus question is answered with true for
  // either. The difference between the two key presses has to come from the text focus.
  main_view->view = box;
  VLMKeyBoardEvents events(commands);
  events.start_monitor(nullptr, *window, main_view);

  window->present();
  // Presenting only asks for the window; mapping and sizing happen as the main loop runs, and the
  // focus steps below need a list that is on screen.
  ASSERT_TRUE(wait_until([&] { return table->get_mapped() && table->get_height() > 0; }));
  ASSERT_TRUE(focus_window(*table));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));

  ASSERT_TRUE(table->grab_focus());
  // The same walk for a chosen target, needed because a Gtk::Entry hands its focus to the text
  // widget inside it.
  const auto focus_within = [&](Gtk::Widget* target) {
    for (Gtk::Widget* widget = window->get_focus(); widget; widget = widget->get_parent())
      if (widget == target) return true;
    return false;
  };
  ASSERT_TRUE(wait_until([&] { return focus_within(table); }));
  ASSERT_TRUE(press_key("e"));
  ASSERT_TRUE(wait_until([&] { return !commands->ran.empty(); }));
  EXPECT_EQ(commands->ran, std::vector<std::string>{"action_archive with 2 threads"});
  EXPECT_EQ(entry->get_text(), "");

  ASSERT_TRUE(entry->grab_focus());
  ASSERT_TRUE(wait_until([&] { return focus_within(entry); }));
  ASSERT_TRUE(press_key("e"));
  // The letter's arrival shows that the key press was handled. Only after that does an unchanged
  // count of commands mean anything.
  ASSERT_TRUE(wait_until([&] { return entry->get_text() == "e"; }));
  EXPECT_EQ(commands->ran.size(), 1u) << "the key typed into the entry ran no command";
  window->hide();
}

}  // namespace

// The "Contacts" window over a store: opened by the application delegate, its rows and their
// texts following the stored contacts, and "Sync", which re-imports the address book.
#include "App/Delegate/VLMAppDelegate.h"
#include "Contacts/Manager/VLMContactManager.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Contacts/Window/VLMContactTableCellView.h"
#include "Contacts/Window/VLMContactTableViewController.h"
#include "Contacts/Window/VLMContactWindowController.h"
#include "Platform/System/AddressBook/AddressBook.h"
#include "Platform/System/UserDefaults.h"
#include "Store/DataOperationFixture.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "support/TestPaths.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

using namespace nova::test;
using nova::data::Transaction;

namespace {

class ContactWindowTest : public VLMDataOperationFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMDataOperationFixture::SetUp();
    nova::UserDefaults::standard().remove(VLMAppDelegate::contact_frame_key);
    nova::UserDefaults::standard().set_string(nova::address_book_folder_key, (fixtures_dir() / "address-book-cards").string());
    VLMAppDelegate::install_window_factory(VLMAppDelegate::contact_frame_key,
                                           [this](const auto& owner, const std::string& key) {
                                             ++made;
                                             return VLMContactWindowController::make(owner, key);
                                           });
  }
  void TearDown() override {
    VLMContactManager::shared().contact_queue.set_suspended(false);
    VLMContactManager::shared().contact_queue.wait_until_all_operations_are_finished();
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
      if (dialog->get_visible()) dialog->response(Gtk::ResponseType::DELETE_EVENT);
    }
    wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); });
    if (delegate->my_contact_controller) delegate->my_contact_controller->close();
    wait_until([&] { return !delegate->my_contact_controller; });
    VLMAppDelegate::install_window_factory(VLMAppDelegate::contact_frame_key, {});
    nova::UserDefaults::standard().remove(nova::address_book_folder_key);
    VLMDataOperationFixture::TearDown();
  }

  std::shared_ptr<VLMContactTableViewController> content() {
    return std::dynamic_pointer_cast<VLMContactTableViewController>(
        delegate->my_contact_controller->content_view_controller());
  }
  Gtk::Window* open_window() {
    delegate->open_contacts_window();
    if (!delegate->my_contact_controller) return nullptr;
    Gtk::Window* window = delegate->my_contact_controller->window();
    if (!window) return nullptr;
    wait_until([&] { return window->get_visible() && content()->table_view().get_mapped(); });
    return window;
  }

  // A contact as a writer of the given type leaves it, then its full name and rank set as given.
  void add(const std::string& mail, const std::string& first, const std::string& last, std::int16_t type,
           const std::string& provider, int rank = 0, std::optional<std::string> full_name = std::nullopt) {
    stack->perform_sync([&](Transaction& t) {
      VLMContact c = VLMContactUtility::insert_contacts(mail, first, last, "", provider, type, "", false, t);
      c.set_rank(rank);
      if (full_name) c.set_fullName(full_name);
    });
  }

  // The two lines of each row, in row order (rows without a cell yet read as empty).
  std::vector<std::pair<std::string, std::string>> shown() {
    auto& table = content()->table_view();
    std::vector<std::pair<std::string, std::string>> lines;
    for (guint i = 0; i < table.rows()->get_n_items(); ++i) {
      auto* cell = dynamic_cast<VLMContactTableCellView*>(table.rows()->get_item(i)->cell);
      if (!cell) {
        lines.emplace_back();
        continue;
      }
      lines.emplace_back(cell->contact_name_field->get_text(), cell->contact_name_sub_field->get_text());
    }
    return lines;
  }
  bool shows(const std::vector<std::pair<std::string, std::string>>& expected) {
    return wait_until([&] { return shown() == expected; });
  }
  std::size_t stored() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMContact::request()); });
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  int made = 0;
};

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST_F(ContactWindowTest, EachContactShowsItsMailNameRankAndOrigin) {
  add("a@x.org", "Ann", "Lee", 0, "App", 12);
  add("b@x.org", "", "", 1, "Contacts", 3, "b@x.org");  // the name is the mail
  add("c@x.org", "", "", 0, "App", 4, "   ");           // a name of blanks
  add("d@x.org", "Dee", "", 2, "me@example.com", -2);
  add("e@x.org", "", "", 2, "", 0);
  stack->perform_sync([](Transaction& t) {
    VLMContact c = VLMContactUtility::contacts_with_mail("e@x.org", t).front();
    c.set_provider(std::nullopt);
  });
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_title(), "Contacts");
  EXPECT_EQ(delegate->my_contact_controller->frame_name(), "contact_framex");
  EXPECT_TRUE(shows(Lines{{"a@x.org - Ann Lee 12", "App"},
                          {"b@x.org", "Contacts"},
                          {"c@x.org", "App"},
                          {"d@x.org - Dee -2", "me@example.com"},
                          {"e@x.org", ""}}))
      << ::testing::PrintToString(shown());
  auto& table = content()->table_view();
  auto* cell = dynamic_cast<VLMContactTableCellView*>(table.rows()->get_item(0)->cell);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(wait_until([&] { return cell->get_height() == 60; })) << cell->get_height();
  ASSERT_TRUE(save_png_when_drawn(*window, artifact("contacts-window.png"), 0.02));
}

TEST_F(ContactWindowTest, AReusedCellKeepsNothingOfTheRowBefore) {
  add("a@x.org", "Ann", "Lee", 0, "App", 12);
  stack->perform_sync([](Transaction& t) {
    VLMContact odd = VLMContact::create(t);  // neither a mail nor a known origin
    odd.set_addressType(9);
  });
  VLMContactTableCellView cell;
  stack->perform_read([&](Transaction& t) {
    VLMContact ann, odd;
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) (c.mail() ? ann : odd) = c;
    cell.set_object(std::any(ann.object()));
    EXPECT_EQ(cell.contact_name_field->get_text(), "a@x.org - Ann Lee 12");
    EXPECT_EQ(cell.contact_name_sub_field->get_text(), "App");
    cell.set_object(std::any(odd.object()));
    return 0;
  });
  EXPECT_EQ(cell.contact_name_field->get_text(), "");
  EXPECT_EQ(cell.contact_name_sub_field->get_text(), "");
  cell.contact_name_field->set_text("kept");
  cell.set_object(std::any(std::string("not a contact")));
  EXPECT_EQ(cell.contact_name_field->get_text(), "kept") << "another object leaves the cell as it is";
}

TEST_F(ContactWindowTest, SyncReplacesTheRowsWithTheAddressBooksPersons) {
  add("a@x.org", "Ann", "Lee", 0, "App", 12);
  add("zed@x.org", "Zed", "", 2, "me@example.com");
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(shows(Lines{{"a@x.org - Ann Lee 12", "App"}, {"zed@x.org - Zed 0", "me@example.com"}}));

  // Two presses queue two syncs, run one after the other; the rows are the book's once.
  auto& queue = VLMContactManager::shared().contact_queue;
  queue.set_suspended(true);
  click(*content()->btn_sync);
  click(*content()->btn_sync);
  EXPECT_EQ(queue.operation_count(), 2u);
  EXPECT_TRUE(content()->btn_sync->get_sensitive());
  queue.set_suspended(false);
  const Lines book{{"kim.park@example.com - Kim Park 0", "Contacts"},
                   {"kim@home.example.net - Kim Park 0", "Contacts"},
                   {"lou@example.fr - Lou Moreau 0", "Contacts"}};
  EXPECT_TRUE(shows(book)) << ::testing::PrintToString(shown());
  EXPECT_TRUE(wait_until([&] { return queue.operation_count() == 0; }));
  EXPECT_TRUE(shows(book));
  EXPECT_EQ(stored(), 3u);
  EXPECT_TRUE(toplevels<Gtk::MessageDialog>().empty()) << "success shows nothing";
}

TEST_F(ContactWindowTest, ASyncThatCannotReadTheBookShowsASheetAndKeepsEveryRow) {
  add("a@x.org", "Ann", "Lee", 0, "App", 12);
  add("b@x.org", "Bo", "Ek", 1, "Contacts", 1);
  const std::filesystem::path missing = (fixtures_dir() / "address-book-cards") / "missing";
  nova::UserDefaults::standard().set_string(nova::address_book_folder_key, missing.string());
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  const Lines before{{"a@x.org - Ann Lee 12", "App"}, {"b@x.org - Bo Ek 1", "Contacts"}};
  ASSERT_TRUE(shows(before));
  click(*content()->btn_sync);
  Gtk::MessageDialog* sheet = nullptr;
  ASSERT_TRUE(wait_until([&] {
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
      if (dialog->get_visible()) sheet = dialog;
    }
    return sheet != nullptr;
  }));
  EXPECT_EQ(sheet->get_transient_for(), window);
  EXPECT_EQ(std::string(sheet->property_secondary_text().get_value()), "address book not readable: " + missing.string());
  EXPECT_TRUE(shows(before));
  EXPECT_EQ(stored(), 2u);
}

TEST_F(ContactWindowTest, ASecondRequestBringsTheSameWindowForward) {
  delegate->open_contacts_window();
  auto first = delegate->my_contact_controller;
  ASSERT_TRUE(first);
  delegate->open_contacts_window();
  EXPECT_EQ(delegate->my_contact_controller, first);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(first->window()->get_visible());

  // Closed, it is forgotten; the next request makes a new one.
  first->close();
  ASSERT_TRUE(wait_until([&] { return !delegate->my_contact_controller; }));
  delegate->open_contacts_window();
  EXPECT_EQ(made, 2);
}

TEST_F(ContactWindowTest, ControlWClosesTheWindowAndTheDelegateForgetsIt) {
  Gtk::Window* window = open_window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(focus_window(content()->table_view()));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  ASSERT_TRUE(press_key("ctrl+w"));
  ASSERT_TRUE(wait_until([&] { return !delegate->my_contact_controller; }));
  EXPECT_EQ(made, 1);
}

}  // namespace

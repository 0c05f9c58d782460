// Two account groups of folder rows in an accordion, in a window, light and then dark: the
// window stays open while the desktop's colour scheme switches.
#include "List/Sidebar/OVLFolderTableCellView.h"
#include "List/Sidebar/VLMFolderLook.h"
#include "Platform/Layer/Autoresizing.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "List/Sidebar/StoredFolderLook.h"
#include "Store/StoreFixture.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Layer/OVLAccordionView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/OVLViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "Toolkit/Table/OVLTableView.h"
#include "guisupport/GuiTest.h"
#include "support/FakeColorScheme.h"

#include <gtest/gtest.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cmath>

using namespace nova::test;

namespace {

constexpr double folder_row_height = 40;

nova::layer::Rgba rgba(const nova::Color& c) { return {c.red, c.green, c.blue, c.alpha}; }
Rgb rgb(const nova::Color& c) {
  return {static_cast<int>(std::lround(c.red * 255)), static_cast<int>(std::lround(c.green * 255)),
          static_cast<int>(std::lround(c.blue * 255))};
}
bool near(const Rgb& a, const Rgb& b) {
  return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
}

class FolderRows : public OVLTableViewProtocol {
 public:
  std::vector<VLMFolderLook> folders;
  std::int64_t number_of_rows(OVLTableView&) override { return static_cast<std::int64_t>(folders.size()); }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    auto view = table.get_unused_row(row);
    view->set_object(folders[static_cast<std::size_t>(row)]);
    // A newly built layer does not take the table's selection by itself.
    view->set_selected(table.selected_rows.contains(row));
    return view;
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override { return OVLView::make<OVLFolderTableCellView>(); }
};

// One account: its address as the header, its folders as the table; the first group selects
// its inbox.
class AccountGroup : public OVLViewController, public OVLAccordionElementProtocol {
 public:
  AccountGroup(std::string mail, std::vector<VLMFolderLook> folders, bool has_selection)
      : mail(std::move(mail)), has_selection(has_selection) {
    rows->folders = std::move(folders);
    auto header = OVLView::make<OVLLabelView>();
    header->custom_color = true;
    header->text_layer->set_text(this->mail);
    header->text_layer->set_font("Sans, 13");
    title = header;
    button = header;
    table_view = OVLView::make<OVLTableView>();
    table_view->row_height = folder_row_height;
    table_view->table_delegatex = rows;
  }
  std::string mail;
  bool has_selection;
  std::shared_ptr<OVLLabelView> title;
  std::shared_ptr<FolderRows> rows = std::make_shared<FolderRows>();

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& root) override {
    root->add_sub_view(button);
    root->add_sub_view(table_view);
  }
  void dark_mode_changed(bool) override {
    title->text_layer->set_foreground_color(rgba(VLMColorManager::shared().subject));
  }
  std::shared_ptr<OVLViewControllerView> accordion_root() override { return view(); }
  void set_expanded(bool, bool, double, double, double width, double height, double) override {
    table_view->set_frame({0, OVLAccordionView::header_height, width, height - OVLAccordionView::header_height});
  }
  void select_current_folder() override {
    if (has_selection) table_view->set_row_selected(0, true, false, true, false);
  }
  std::string description() const override { return "AccountGroup " + mail; }
};

class AccountGroups : public OVLAccordionViewProtocol {
 public:
  std::vector<std::shared_ptr<AccountGroup>> groups;
  std::vector<std::shared_ptr<OVLAccordionElementProtocol>> accordion_elements() override {
    return {groups.begin(), groups.end()};
  }
  bool accordion_should_expand(OVLAccordionElementProtocol& element) override {
    return &element == static_cast<OVLAccordionElementProtocol*>(groups.front().get());
  }
};

class SidebarController : public OVLNSViewController {
 public:
  std::shared_ptr<AccountGroups> groups = std::make_shared<AccountGroups>();
  std::shared_ptr<OVLAccordionView> accordion;

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    accordion = OVLView::make<OVLAccordionView>();
    accordion->set_frame(my_host_layer->bounds());
    accordion->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
    accordion->accordion_delegatex = groups;
    my_host_layer->add_sub_view(accordion);
    accordion->reload_elements();
    apply_appearance();
  }
  void apply_appearance() override {
    if (my_host_layer) my_host_layer->set_background_color(rgba(VLMColorManager::shared().folder_background));
  }
};

class SidebarWindowTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMStoreFixture::SetUp();
    VLMDarkMode::shared().set_source(std::make_unique<FakeColorScheme>(scheme));
    VLMDarkMode::shared().start();
    VLMColorManager::shared().connect(VLMDarkMode::shared());

    controller->groups->groups = {
        std::make_shared<AccountGroup>("ada@example.com",
                                       std::vector<VLMFolderLook>{look(folder_type::inbox, 12), look(folder_type::starred, 0),
                                                                  look(folder_type::sent, 3),
                                                                  look(folder_type::generic, 4, "#fb4c2f", "Clients")},
                                       true),
        std::make_shared<AccountGroup>("bob@example.com",
                                       std::vector<VLMFolderLook>{look(folder_type::inbox, 1234),
                                                                  look(folder_type::trash, 0),
                                                                  look(folder_type::generic, 1, "#4a86e8", "Travel")},
                                       false)};
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(300, 500);
    window->set_child(controller->view());
    window->present();
    host = controller->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(
        wait_until([&] { return host->get_mapped() && host->get_width() == 300 && host->get_height() == 500; }));
    ASSERT_TRUE(wait_frames(*host, 2));
  }
  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
    }
    FakeColorScheme::change(*scheme, false);
  }

  VLMFolderLook look(folder_type type, std::int64_t threads, std::optional<std::string> color = std::nullopt,
                     std::string path = "") {
    return nova::test::stored_folder_look(*stack, type, threads, std::move(color), std::move(path));
  }
  // The groups are in place and still.
  bool settled() {
    auto& groups = controller->groups->groups;
    return groups[1]->view()->frame().min_y() == 464 && !groups[0]->view()->has_animations() &&
           !groups[0]->table_view->row_views.empty();
  }
  OVLFolderTableCellView& inbox_row() {
    return dynamic_cast<OVLFolderTableCellView&>(*controller->groups->groups[0]->table_view->row_views.front());
  }

  std::shared_ptr<FakeColorScheme::State> scheme = std::make_shared<FakeColorScheme::State>();
  std::shared_ptr<SidebarController> controller = std::make_shared<SidebarController>();
  std::unique_ptr<Gtk::Window> window;
  OVLNSControllerView* host = nullptr;
};

TEST_F(SidebarWindowTest, TheSidebarFollowsASwitchToDarkWithoutARestart) {
  ASSERT_TRUE(wait_until([&] { return settled(); }));
  EXPECT_FALSE(controller->accordion->oversize);
  EXPECT_TRUE(inbox_row().selected);
  EXPECT_EQ(inbox_row().folder_counter->text_layer->text(), "12");

  const auto light_file = artifact("sidebar-light.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, light_file));
  Picture light(light_file);
  ASSERT_EQ(light.width(), 300);
  EXPECT_TRUE(near(light.at(150, 400), rgb(nova::Color::grey(0.92)))) << "the light background below the rows";

  FakeColorScheme::change(*scheme, true);
  EXPECT_TRUE(VLMDarkMode::dark_flag());
  EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value())
      << "GTK's own widgets follow";
  ASSERT_TRUE(wait_until([&] { return controller->dark_mode; })) << "the window's controller heard the switch";
  EXPECT_EQ(inbox_row().folder_label->text_layer->foreground_color(), rgba(VLMColorManager::shared().subject));
  EXPECT_EQ(VLMColorManager::shared().subject, nova::Color::grey(0.7));

  // The texts fade to their new colours (an implicit animation of the text layers).
  ASSERT_TRUE(wait_until([&] { return !inbox_row().folder_label->text_layer->has_animations(); }));
  const auto dark_file = artifact("sidebar-dark.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, dark_file));
  Picture dark(dark_file);
  ASSERT_EQ(dark.width(), 300);
  EXPECT_TRUE(near(dark.at(150, 400), rgb(nova::Color::grey(0.1)))) << "the dark background below the rows";
}

}  // namespace

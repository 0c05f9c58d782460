// The main window with stand-in panes: the toolbar's items, sizes, images and clicks; the panes'
// widths; when the interface dispatcher learns of the list, the viewer and the search box; the
// order in which the panes start.
#include "Shell/Interfaces/VLMBodyViewControllerProtocol.h"
#include "App/Interface/VLMInterface.h"
#include "Shell/Interfaces/VLMMessageViewControllerProtocol.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainSplitView.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "App/Main/VLMPlainSearchBox.h"
#include "App/Shortcuts/VLMShortcutCommands.h"
#include "Core/Config/VLMConfig.h"
#include "Platform/UI/Resources.h"
#include "Platform/UI/UriLauncher.h"
#include "guisupport/GuiTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include <string>
#include <vector>

using namespace nova::test;
using Ids = std::vector<std::string>;

namespace {

std::vector<std::string> started;

class StandInPane : public VLMViewController {
 public:
  explicit StandInPane(std::string name) : name_(std::move(name)) {}
  void setup_view() override { view().set_focusable(true); }
  void start() override { started.push_back(name_); }

 private:
  std::string name_;
};

class StandInList : public StandInPane, public VLMMessageViewControllerProtocol, public VLMSearchFieldViewControllerProtocol {
 public:
  StandInList() : StandInPane("list") {}
  OVLTableView* table_view() override { return nullptr; }
  void select_next_message() override {}
  Gtk::Widget* view() override { return &VLMViewController::view(); }
  void search_field_did_start_search() override {}
  void search_field_did_end_search() override {}
  void search_field_did_change_search_info(const VLMSearchInfoRef& info) override {
    if (info && info->search_string) searches.push_back(*info->search_string);
  }
  std::vector<std::string> searches;
};

class StandInViewer : public StandInPane, public VLMBodyViewControllerProtocol {
 public:
  StandInViewer() : StandInPane("viewer") {}
  void js_expand_thread(bool) override {}
  void js_show_quote() override {}
  void js_toggle_header() override {}
  void js_select_message(int) override {}
  void fetch_detail_thread_attachments_op(const VLMShadowRef<VLMThread>&) override {}
  void reveal_render_in_finder() override {}
  VLMShadowRef<VLMThread> last_thread() override { return {}; }
  VLMShadowRef<VLMMessage> selected_messagex() override { return {}; }
  VLMDetailWebViewProtocol* my_web_view_current() override { return nullptr; }
  std::shared_ptr<VLMMessageViewControllerProtocol> given_list;
};

// A search box whose view asks far more room than the toolbar gives it.
class GreedySearchBox : public VLMPlainSearchBox {
 public:
  Gtk::Widget& search_view() override {
    Gtk::Widget& view = VLMPlainSearchBox::search_view();
    view.set_size_request(500, 60);
    return view;
  }
};

class RecordingCommands : public VLMShortcutCommands {
 public:
  struct Run {
    vlm_action_type type;
    std::optional<size_t> thread_count;
  };
  VLMThreadRefs selected_threads() override { return selection; }
  void run_action(vlm_action_type type, std::optional<VLMThreadRefs> threads) override {
    runs.push_back({type, threads ? std::optional<size_t>(threads->size()) : std::nullopt});
  }
  VLMThreadRefs selection;
  std::vector<Run> runs;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    nova::ui::register_resources();
    started.clear();
    VLMConfig::shared().environment.reset();
  }
  void TearDown() override {
    nova::app::install_main_pane_factories({});
    nova::ui::set_uri_launcher({});
    VLMConfig::shared().environment.reset();
  }

  // The main window as the launch builds it, with stand-ins in every pane.
  void build(bool with_panes = true) {
    if (with_panes) {
      nova::app::install_main_pane_factories({
          .sidebar = [] { return std::make_shared<StandInPane>("sidebar"); },
          .list = [this] { return list = std::make_shared<StandInList>(); },
          .viewer =
              [this](const std::shared_ptr<VLMMessageViewControllerProtocol>& given) {
                viewer = std::make_shared<StandInViewer>();
                viewer->given_list = given;
                return viewer;
              },
          .search_box = [] { return std::make_shared<GreedySearchBox>(); },
      });
    }
    window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    commands = std::make_shared<RecordingCommands>();
    window->set_toolbar(VLMMainToolBar::make(*window, commands));
    controller = std::make_shared<VLMMainViewController>(interface);
    window->set_content_view_controller(controller);
  }

  std::shared_ptr<VLMInterface> interface = std::make_shared<VLMInterface>();
  std::shared_ptr<StandInList> list;
  std::shared_ptr<StandInViewer> viewer;
  std::shared_ptr<RecordingCommands> commands;
  std::unique_ptr<VLMMainWindow> window;
  std::shared_ptr<VLMMainViewController> controller;
};

TEST_F(MainWindowTest, ToolbarShowsTenItemsAndSevenInTheReleaseBuild) {
  build();
  VLMMainToolBar& toolbar = *window->toolbar();
  EXPECT_EQ(toolbar.item_identifiers(), VLMMainToolBar::allowed_items());
  EXPECT_EQ(toolbar.item_identifiers().size(), 10u);
  VLMConfig::shared().environment = VLMEnvironment::prd;
  toolbar.reload_items();
  EXPECT_EQ(toolbar.item_identifiers(),
            (Ids{"spacer", "new_mail", "reply", "archive", "trash", "flexible_space", "searchbox"}));
  // The search view survives being moved into the new item.
  EXPECT_EQ(toolbar.search_field_controller()->search_view().get_parent(), toolbar.item_widget("searchbox"));
}

TEST_F(MainWindowTest, SearchBoxAndSpacerKeepTheirSizesWhateverTheirViewsAsk) {
  build();
  window->set_default_size(1280, 700);
  window->present();
  VLMMainToolBar& toolbar = *window->toolbar();
  ASSERT_TRUE(wait_until([&] { return toolbar.item_widget("searchbox")->get_width() > 0; }));
  struct Case {
    const char* id;
    int width;
    int height;
  };
  for (const Case& c : {Case{"searchbox", 340, 25}, Case{"spacer", 345, 10}, Case{"feedback", 80, 20},
                        Case{"slack", 80, 20}, Case{"localize", 80, 20}}) {
    Gtk::Widget* item = toolbar.item_widget(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->get_width(), c.width) << c.id;
    EXPECT_EQ(item->get_height(), c.height) << c.id;
  }
}

TEST_F(MainWindowTest, DarkAppearanceGivesWhiteImagesAndLightTheImagesAsLoaded) {
  build();
  VLMMainToolBar& toolbar = *window->toolbar();
  for (bool dark : {true, false, true}) {
    controller->dark_mode = dark;
    controller->apply_appearance();
    for (const char* id : {"new_mail", "reply", "archive", "trash"}) {
      auto shown = toolbar.item_image(id);
      ASSERT_TRUE(shown) << id;
      EXPECT_EQ(shown->pixels, VLMMainToolBar::button_image(VLMMainToolBar::image_name(id), dark)->pixels)
          << id << (dark ? " dark" : " light");
    }
  }
}

TEST_F(MainWindowTest, CommandButtonsRunTheirActionsAndCommunityButtonsOpenTheirPages) {
  build();
  VLMMainToolBar& toolbar = *window->toolbar();
  commands->selection = VLMThreadRefs(2);
  for (const char* id : {"new_mail", "reply", "archive", "trash", "searchbox", "spacer"}) toolbar.toolbar_action(id);
  ASSERT_EQ(commands->runs.size(), 4u);
  EXPECT_EQ(commands->runs[0].type, vlm_action_type::compose);
  EXPECT_EQ(commands->runs[0].thread_count, std::nullopt);
  const vlm_action_type with_selection[] = {vlm_action_type::reply, vlm_action_type::archive, vlm_action_type::trash};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(commands->runs[i + 1].type, with_selection[i]);
    EXPECT_EQ(commands->runs[i + 1].thread_count, 2u);
  }
  commands->selection.clear();
  toolbar.toolbar_action("archive");
  EXPECT_EQ(commands->runs.back().thread_count, 0u);

  std::vector<std::string> opened;
  nova::ui::set_uri_launcher([&](const std::string& uri) {
    opened.push_back(uri);
    return true;
  });
  toolbar.feedback_url = "https://community.example.org/";
  toolbar.slack_url.reset();
  toolbar.localize_url = "https://translate.example.org/nova";
  for (const char* id : {"feedback", "slack", "localize"}) toolbar.toolbar_action(id);
  EXPECT_EQ(opened, (Ids{"https://community.example.org/", "https://translate.example.org/nova"}));
  // A click on the button itself goes the same way.
  click(*toolbar.item_widget("feedback")->get_first_child());
  EXPECT_EQ(opened.size(), 3u);
}

TEST_F(MainWindowTest, InterfaceKnowsListAndViewerOnceLoadedAndTheSearchBoxOnlyAfterStart) {
  build();
  EXPECT_EQ(interface->message_delegate, std::dynamic_pointer_cast<VLMMessageViewControllerProtocol>(list));
  EXPECT_EQ(interface->body_delegate, std::dynamic_pointer_cast<VLMBodyViewControllerProtocol>(viewer));
  EXPECT_EQ(viewer->given_list, std::dynamic_pointer_cast<VLMMessageViewControllerProtocol>(list));
  EXPECT_EQ(interface->search_interface_delegate, nullptr);
  EXPECT_TRUE(started.empty());

  window->present();
  controller->start();
  EXPECT_EQ(interface->search_interface_delegate,
            std::static_pointer_cast<VLMSearchInterfaceControllerProtocol>(window->toolbar()->search_field_controller()));
  EXPECT_EQ(started, (Ids{"viewer", "sidebar", "list"}));
  EXPECT_EQ(window->get_focus(), &list->VLMViewController::view());
}

TEST_F(MainWindowTest, WithoutPaneFactoriesThePanesArePlaceholders) {
  build(false);
  EXPECT_EQ(controller->folder_view_controller, nullptr);
  EXPECT_EQ(controller->message_view_controller, nullptr);
  EXPECT_EQ(controller->detail_view_controller, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NE(controller->split_view_controller->pane(i), nullptr);
  EXPECT_EQ(interface->message_delegate, nullptr);
  controller->start();
  EXPECT_TRUE(started.empty());
}

TEST_F(MainWindowTest, PanesTakeTheirWidthsAndTheWindowNeverGetsNarrowerThan998) {
  build();
  window->set_default_size(1280, 700);
  window->present();
  VLMMainSplitView& split = *controller->split_view_controller;
  ASSERT_TRUE(wait_until([&] { return split.get_width() > 0 && split.pane(2)->get_width() > 0; }));
  EXPECT_EQ(split.get_width(), 1280);
  EXPECT_EQ(split.pane(0)->get_width(), 216);
  EXPECT_EQ(split.pane(1)->get_width(), 380);
  EXPECT_EQ(split.pane(2)->get_width(), 1280 - 216 - 380 - 2);

  // The default size of a fresh profile, 800 wide, is below what the panes need.
  auto narrow = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
  auto narrow_controller = std::make_shared<VLMMainViewController>(interface);
  narrow->set_content_view_controller(narrow_controller);
  narrow->present();
  ASSERT_TRUE(wait_until([&] { return narrow->get_width() > 0; }));
  EXPECT_GE(narrow->get_width(), 998);
  EXPECT_EQ(narrow_controller->split_view_controller->pane(1)->get_width(), 380);
}

TEST_F(MainWindowTest, WindowWithItsToolbarShrinksToWhatThePanesNeed) {
  build();
  // Asked for less than the panes need, the window takes the panes' minimum, not the toolbar's.
  window->set_default_size(600, 600);
  window->present();
  VLMMainSplitView& split = *controller->split_view_controller;
  VLMMainToolBar& toolbar = *window->toolbar();
  ASSERT_TRUE(wait_until([&] { return split.pane(2)->get_width() > 0 && toolbar.item_widget("searchbox")->get_width() > 0; }));
  EXPECT_EQ(window->get_width(), 998);
  EXPECT_EQ(split.pane(0)->get_width(), 216);
  EXPECT_EQ(split.pane(1)->get_width(), 380);
  EXPECT_EQ(split.pane(2)->get_width(), 400);
  // Only the blank spacer gave way: every button and the search box keep their sizes.
  EXPECT_LT(toolbar.item_widget("spacer")->get_width(), 345);
  EXPECT_EQ(toolbar.item_widget("searchbox")->get_width(), 340);
  for (const char* id : {"feedback", "slack", "localize"}) EXPECT_EQ(toolbar.item_widget(id)->get_width(), 80) << id;
  for (const char* id : {"new_mail", "reply", "archive", "trash"}) EXPECT_GT(toolbar.item_widget(id)->get_width(), 0) << id;
}

TEST_F(MainWindowTest, SearchBoxTellsItsListenersAndClosingOnlyHidesTheWindow) {
  build();
  auto& box = *window->toolbar()->search_field_controller();
  box.search_field_multi_delegatex.add(std::static_pointer_cast<VLMSearchFieldViewControllerProtocol>(list));
  box.activate_search("from:alice");
  box.activate_search(std::nullopt);
  EXPECT_EQ(list->searches, (Ids{"from:alice"}));

  window->present();
  ASSERT_TRUE(wait_until([&] { return window->get_mapped(); }));
  window->close();
  ASSERT_TRUE(wait_until([&] { return !window->get_visible(); }));
  EXPECT_NE(window->lookup_action("undo"), nullptr);
  EXPECT_NE(window->lookup_action("redo"), nullptr);
}

}  // namespace

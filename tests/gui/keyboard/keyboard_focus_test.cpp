// The main window as the launch builds it, with the real folders sidebar, thread list and viewer
// over a store with one thread shown, driven by keys typed through the X server: Tab and
// Shift+Tab cycle toolbar, sidebar, list and viewer both ways (inside the viewer through the
// page's own buttons, then out), F6 and Shift+F6 go pane by pane, and the focused list or sidebar draws a
// ring around itself.
#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Interface/VLMInterface.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "App/Main/VLMMainToolBar.h"
#include "App/Main/VLMMainViewController.h"
#include "App/Main/VLMMainWindow.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/MessageListStandIns.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "List/Sidebar/VLMFolderViewController.h"
#include "Platform/Data/Stack.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Resources.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Detail/VLMDetailPageStack.h"
#include "Viewer/Detail/ViewerStandIns.h"
#include "Viewer/Render/RenderFixture.h"
#include "guisupport/GuiTest.h"
#include "guisupport/ViewerPageValue.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/textview.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace nova::test;

namespace {

class NoActions : public VLMMessageListActions {
 public:
  void run_action(VLMActionCommand) override {}
  void edit_draft(const VLMShadowRef<VLMMessage>&) override {}
};

// Where the keyboard focus is: the pane ("toolbar", "sidebar", "list", "viewer", or "none"),
// and inside the viewer the page's focused element.
struct FocusStop {
  std::string pane;
  std::string element;  // in the viewer: document.activeElement's tag and place in the page
  friend bool operator==(const FocusStop&, const FocusStop&) = default;
};
std::ostream& operator<<(std::ostream& out, const FocusStop& stop) { return out << stop.pane << " " << stop.element; }

class KeyboardFocusTest : public VLMRenderFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMRenderFixture::SetUp();
    nova::ui::register_resources();
    saved_stack_ = nova::data::Stack::default_stack();
    nova::data::Stack::set_default_stack(stack);
    manager = std::make_shared<VLMAccountManager>(defaults);
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = make_account(t);
      account.set_accountState(raw_value(account_state::enabled));
      account.set_accountType(raw_value(account_type::gmail));
      VLMFolder inbox = make_folder(t, account, folder_type::inbox, "INBOX");
      inbox.set_folder_visible(1);
      VLMThread made = make_thread(t, account, 2, {inbox});
      for (const VLMMessage& message : made.messages()) {
        message.set_html("<p>Hello there.</p>");
        VLMMessageUtility::flags_from_folders(message, true, t);
      }
      inbox_ref = VLMFolderRef(inbox);
      return 0;
    });

    nova::app::install_main_pane_factories({
        .sidebar = [this] { return sidebar = VLMFolderViewController::make({manager, nullptr, stack}); },
        .list =
            [this] {
              return list = std::make_shared<VLMMessageViewController>(
                         quiet_list_services(manager, preferences, center, stack, std::make_shared<NoActions>()));
            },
        .viewer =
            [this](const std::shared_ptr<VLMMessageViewControllerProtocol>& given) {
              viewer = std::make_shared<VLMDetailFullWebViewController>(quiet_viewer_services(manager, preferences, clock));
              viewer->detail_delegatex = given;
              viewer->on_page_loaded = [this](VLMDetailWKWebView& view) { loads.push_back(&view); };
              return viewer;
            },
    });
    window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    window->set_toolbar(VLMMainToolBar::make(*window));
    controller = std::make_shared<VLMMainViewController>(interface);
    window->set_content_view_controller(controller);
    window->set_default_size(1280, 760);
    window->present();
    ASSERT_TRUE(wait_until([&] { return window->get_mapped() && viewer->view().get_width() > 0; }));
    controller->start();
    manager->select_folder(inbox_ref, false);
    ASSERT_TRUE(wait_until([&] { return list->table_view() && list->table_view()->number_of_rows == 1; }));

    // The list selects its first thread, and the viewer shows it.
    ASSERT_TRUE(wait_until([&] {
      for (VLMDetailWKWebView* loaded : loads)
        if (loaded == viewer->current_view && loaded->page_url().ends_with("/body.html")) return true;
      return false;
    }));
    // The slide from the empty page to the thread's ends; only the thread's page stays shown.
    clock->advance(VLMDetailPageStack::slide_duration + std::chrono::milliseconds(1));
    ASSERT_TRUE(wait_until([&] {
      int shown = 0;
      for (Gtk::Widget* page = viewer->view().get_first_child(); page; page = page->get_next_sibling()) shown += page->get_visible();
      return shown == 1 && viewer->current_view->widget().get_visible();
    }));
    window->property_focus_widget().signal_changed().connect([this] {
      Gtk::Widget* focus = window->get_focus();
      focus_trail.push_back(focus ? pane_of(focus) + " " + G_OBJECT_TYPE_NAME(focus->gobj()) : "none");
    });
    ASSERT_TRUE(focus_window(*window));
    ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
    list->host_view()->grab_focus();
    ASSERT_TRUE(wait_until([&] { return stop().pane == "list"; }));
  }
  void TearDown() override {
    if (viewer) viewer->render_queue.wait_until_all_operations_are_finished();
    if (window) window->hide();
    window.reset();
    controller.reset();
    nova::app::install_main_pane_factories({});
    nova::data::Stack::set_default_stack(saved_stack_);
    VLMRenderFixture::TearDown();
  }

  nlohmann::json page_value(const std::string& script) { return nova::test::page_value(*viewer, script); }

  std::string pane_of(Gtk::Widget* focus) {
    if (!focus) return "none";
    const std::pair<const char*, Gtk::Widget*> panes[] = {{"toolbar", window->toolbar()},
                                                           {"sidebar", &sidebar->view()},
                                                           {"list", &list->view()},
                                                           {"viewer", &viewer->view()}};
    for (const auto& [name, pane] : panes) {
      if (focus == pane || focus->is_ancestor(*pane)) return name;
    }
    return "elsewhere";
  }

  // The focus now; in the viewer once the page has answered (so a key the page passed back to
  // the window has been dealt with too).
  FocusStop stop() {
    FocusStop here{pane_of(window->get_focus()), ""};
    if (here.pane == "viewer" || here.pane == "none") {
      const nlohmann::json active = page_value(
          "(() => { const e = document.activeElement; if (!e) return ''; "
          "return e.tagName + '@' + Array.prototype.indexOf.call(document.querySelectorAll('*'), e); })()");
      here = {pane_of(window->get_focus()), ""};
      if (here.pane == "viewer") {
        here.element = active.is_string() ? active.get<std::string>() : "?";
        if (dynamic_cast<Gtk::TextView*>(window->get_focus())) here.element = "inner text view";
      }
    }
    return here;
  }

  // Presses the key and waits until the focus has moved (within the page or out of it); none
  // when it did not.
  std::optional<FocusStop> press(const std::string& key) {
    const FocusStop before = stop();
    const Gtk::Widget* focus_before = window->get_focus();
    focus_trail.clear();
    EXPECT_TRUE(press_key(key)) << key;
    const bool moved = wait_until([&] { return stop() != before || window->get_focus() != focus_before; });
    EXPECT_TRUE(moved) << key << " moved nothing from " << before << "; the focus went" << trail();
    if (!moved) return std::nullopt;
    // The page answers once more: whatever the key still did has been done.
    return stop();
  }

  // The focus widgets since the last press, as text.
  std::string trail() const {
    std::string text;
    for (const std::string& step : focus_trail) text += " -> " + step;
    return text;
  }

  // Presses the key until the focus is in `pane` (at most `cap` presses, and no more once a
  // press moved nothing); the stops on the way.
  std::vector<FocusStop> press_until(const std::string& key, const std::string& pane, int cap = 40) {
    std::vector<FocusStop> stops;
    for (int i = 0; i < cap; ++i) {
      std::optional<FocusStop> next = press(key);
      if (!next) break;
      stops.push_back(*next);
      if (stops.back().pane == pane) break;
    }
    return stops;
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  VLMPreferenceData preferences;
  nova::NotificationCenter center;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMInterface> interface = std::make_shared<VLMInterface>();
  std::shared_ptr<VLMFolderViewController> sidebar;
  std::shared_ptr<VLMMessageViewController> list;
  std::shared_ptr<VLMDetailFullWebViewController> viewer;
  std::unique_ptr<VLMMainWindow> window;
  std::shared_ptr<VLMMainViewController> controller;
  std::vector<VLMDetailWKWebView*> loads;
  std::vector<std::string> focus_trail;  // the focus widgets since the last press
  VLMFolderRef inbox_ref;

 private:
  std::shared_ptr<nova::data::Stack> saved_stack_;
};

// The panes a run of stops went through, each once, in order.
std::vector<std::string> panes_of(const std::vector<FocusStop>& stops) {
  std::vector<std::string> panes;
  for (const FocusStop& stop : stops) {
    if (panes.empty() || panes.back() != stop.pane) panes.push_back(stop.pane);
  }
  return panes;
}

TEST_F(KeyboardFocusTest, TabAndShiftTabCycleThePanesThroughThePagesButtons) {
  const nlohmann::json buttons = page_value("document.querySelectorAll('button').length");
  ASSERT_TRUE(buttons.is_number() && buttons.get<int>() > 0) << "the page has buttons to visit";

  // Forward from the list: into the page, through its buttons, out to the toolbar's first
  // button, and on through the toolbar and the sidebar back to the list.
  std::vector<FocusStop> forward = press_until("Tab", "toolbar");
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(forward.back().pane, "toolbar") << "the focus came out of the viewer: last stop " << forward.back();
  EXPECT_EQ(window->get_focus(), window->toolbar()->item_widget(VLMMainToolBar::new_mail))
      << "the press that left the page moved the focus once";
  int page_buttons = 0;
  for (const FocusStop& stop : forward) page_buttons += stop.element.starts_with("BUTTON");
  EXPECT_GT(page_buttons, 0) << "Tab went through the page's buttons";
  for (const FocusStop& stop : forward) EXPECT_NE(stop.element, "inner text view");
  std::vector<FocusStop> rest = press_until("Tab", "list");
  forward.insert(forward.end(), rest.begin(), rest.end());
  EXPECT_EQ(panes_of(forward), (std::vector<std::string>{"viewer", "toolbar", "sidebar", "list"}));

  // Backward from the list: the sidebar, then the toolbar from its last item to its first.
  std::vector<FocusStop> backward;
  for (int i = 0; i < 40 && window->get_focus() != window->toolbar()->item_widget(VLMMainToolBar::new_mail); ++i) {
    std::optional<FocusStop> next = press("shift+Tab");
    if (!next) break;
    backward.push_back(*next);
  }
  EXPECT_EQ(panes_of(backward), (std::vector<std::string>{"sidebar", "toolbar"}));

  // Backward on from the toolbar's first button: into the page (the page itself first, as
  // forward), through its buttons from the last to the first, and out of it to the list.
  const nlohmann::json body =
      page_value("'BODY@' + Array.prototype.indexOf.call(document.querySelectorAll('*'), document.body)");
  const std::optional<FocusStop> entered = press("shift+Tab");
  ASSERT_TRUE(entered);
  EXPECT_EQ(*entered, (FocusStop{"viewer", body.get<std::string>()})) << "the focus went" << trail();
  rest = press_until("shift+Tab", "list");
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back().pane, "list") << "the focus came out of the viewer backwards: last stop " << rest.back();
  EXPECT_EQ(window->get_focus(), list->host_view()) << "the press that left the page moved the focus once" << trail();
  rest.insert(rest.begin(), *entered);
  EXPECT_EQ(panes_of(rest), (std::vector<std::string>{"viewer", "list"}));
  page_buttons = 0;
  for (const FocusStop& stop : rest) page_buttons += stop.element.starts_with("BUTTON");
  EXPECT_GT(page_buttons, 0);
  for (const FocusStop& stop : rest) EXPECT_NE(stop.element, "inner text view");
}

TEST_F(KeyboardFocusTest, F6AndShiftF6GoPaneByPane) {
  struct Case {
    const char* key;
    std::vector<std::string> panes;
  };
  for (const Case& c : {Case{"F6", {"viewer", "toolbar", "sidebar", "list"}},
                        Case{"shift+F6", {"sidebar", "toolbar", "viewer", "list"}}}) {
    SCOPED_TRACE(c.key);
    std::vector<std::string> visited;
    for (size_t i = 0; i < c.panes.size(); ++i) {
      const std::optional<FocusStop> next = press(c.key);
      if (!next) break;
      visited.push_back(next->pane);
      // A pane is entered at its first control: the toolbar's first button.
      if (next->pane == "toolbar") EXPECT_EQ(window->get_focus(), window->toolbar()->item_widget(VLMMainToolBar::new_mail));
    }
    EXPECT_EQ(visited, c.panes);
  }

  // From a button inside the page, one press leaves the viewer.
  ASSERT_EQ(press("F6").value_or(FocusStop{}).pane, "viewer");
  const std::optional<FocusStop> in_page = press("Tab");
  ASSERT_TRUE(in_page && in_page->element.starts_with("BUTTON")) << (in_page ? in_page->element : "no stop");
  EXPECT_EQ(press("F6").value_or(FocusStop{}).pane, "toolbar");
}

// The pixel halfway down the left edge of a pane's layer widget, as drawn now.
Rgb left_edge(Gtk::Widget& widget, const std::string& name) {
  const auto file = artifact(name);
  EXPECT_TRUE(wait_frames(widget, 2) && save_png(widget, file)) << name;
  Picture picture(file);
  return picture.at(0, picture.height() / 2);
}

bool ring_blue(const Rgb& c) { return c.blue > c.red + 60 && c.blue > c.green + 30; }

TEST_F(KeyboardFocusTest, FocusedListOrSidebarDrawsARing) {
  Gtk::Widget& sidebar_host = *sidebar->host_view();
  Gtk::Widget& list_host = *list->host_view();
  // From the list backwards: the sidebar takes the focus, then Tab gives it back to the list.
  ASSERT_EQ(press("shift+Tab").value_or(FocusStop{}).pane, "sidebar");
  ASSERT_EQ(window->get_focus(), &sidebar_host);
  const Rgb sidebar_focused = left_edge(sidebar_host, "keyboard-sidebar-focused.png");
  const Rgb list_unfocused = left_edge(list_host, "keyboard-list-unfocused.png");
  ASSERT_EQ(press("Tab").value_or(FocusStop{}).pane, "list");
  ASSERT_EQ(window->get_focus(), &list_host);
  const Rgb sidebar_unfocused = left_edge(sidebar_host, "keyboard-sidebar-unfocused.png");
  const Rgb list_focused = left_edge(list_host, "keyboard-list-focused.png");

  EXPECT_TRUE(ring_blue(sidebar_focused)) << sidebar_focused.red << " " << sidebar_focused.green << " " << sidebar_focused.blue;
  EXPECT_TRUE(ring_blue(list_focused)) << list_focused.red << " " << list_focused.green << " " << list_focused.blue;
  EXPECT_FALSE(ring_blue(sidebar_unfocused));
  EXPECT_FALSE(ring_blue(list_unfocused));
}

}  // namespace

// The preferences window as the application delegate opens it: one window, its toolbar of five
// items, a new pane of its own size on every click, the defaults of a fresh preference file, and
// "Reset Icons".
#include "App/Delegate/VLMAppDelegate.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Panes/VLMPrefAdvancedViewController.h"
#include "Preferences/Panes/VLMPrefEmptyViewController.h"
#include "Preferences/Panes/VLMPrefGeneralViewController.h"
#include "Preferences/Rows/VLMPrefChooseSenderViewController.h"
#include "Preferences/Rows/VLMPrefLabelCheckBoxViewController.h"
#include "Preferences/Rows/VLMPrefLabelPopUpViewController.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Preferences/Window/VLMPreferenceToolBar.h"
#include "Preferences/Window/VLMPreferenceWindow.h"
#include "Preferences/Window/VLMPreferenceWindowController.h"
#include "PreferencesFixture.h"
#include "support/LogCapture.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/togglebutton.h>

using namespace nova::test;

namespace {

// Drives the preferences window through the application delegate, as a user's request would, and
// checks the panes behind its toolbar. The fixture wraps the window factory so that it counts the
// windows made while still building the real controller. Tests open the window first, since the
// helpers for the pane, the toolbar and the rows all reach through the delegate's current
// controller. A click on an item replaces the pane, so a pane or row fetched earlier belongs to
// the old one and has to be fetched again. The saved frame, the window factory, the icon manager
// and the default data stack are shared by the whole process, so they are put into a known state
// around the tests.
class PreferenceWindowTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    // A frame saved by an earlier test would otherwise be found by the first window of this one.
    nova::UserDefaults::standard().remove(VLMAppDelegate::preference_frame_key);
    // The function holds a pointer to this fixture, which is why TearDown replaces it with an
    // empty one.
    VLMAppDelegate::install_window_factory(VLMAppDelegate::preference_frame_key,
                                           [this](const auto& owner, const std::string& key) {
                                             ++made;
                                             return VLMPreferenceWindowController::make(owner, key);
                                           });
  }
  void TearDown() override {
    // A test that stopped halfway may have left the queue suspended. Its operations would then
    // never run and the wait on the next line would not end.
    VLMIconManager::shared().reset_icon_queue.set_suspended(false);
    VLMIconManager::shared().reset_icon_queue.wait_until_all_operations_are_finished();
    // Covers both an alert left by a failed check and the last alert of the reset test, which
    // nobody answers there.
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
      if (dialog->get_visible()) dialog->response(Gtk::ResponseType::DELETE_EVENT);
    }
    wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); });
    if (delegate->my_preference_controller) delegate->my_preference_controller->close();
    // Closing does not clear the delegate's pointer on the spot, so the fixture waits for that
    // before the base class takes its own things down.
    wait_until([&] { return !delegate->my_preference_controller; });
    VLMAppDelegate::install_window_factory(VLMAppDelegate::preference_frame_key, {});
    PreferencesFixture::TearDown();
  }

  // Gives null when no window is open; pane() and toolbar() do not check for that and need an open
  // window.
  std::shared_ptr<VLMPreferenceWindowController> controller() {
    return std::dynamic_pointer_cast<VLMPreferenceWindowController>(delegate->my_preference_controller);
  }
  std::shared_ptr<VLMViewController> pane() { return controller()->content_view_controller(); }
  VLMPreferenceToolBar& toolbar() { return *controller()->toolbar(); }

  // Opens the window and waits until the pane is on screen at its size.
  Gtk::Window* open_window() {
    delegate->preference_out();
    if (!controller() || !controller()->window()) return nullptr;
    Gtk::Window* window = controller()->window();
    EXPECT_TRUE(wait_for_pane(window));
    return window;
  }
  bool wait_for_pane(Gtk::Window* window) {
    // The pane is asked for again on every try. Being mapped is not enough: its width and height
    // must also have reached the size it prefers, or later measurements would read a layout still
    // in progress.
    return wait_until([&] {
      auto shown = pane();
      auto size = shown->preferred_content_size().value_or(VLMSize{});
      return window->get_visible() && shown->view().get_mapped() && shown->view().get_width() == size.width &&
             shown->view().get_height() == size.height;
    });
  }
  // Clicks the toolbar item and waits for its pane.
  void click_item(const std::string& identifier) {
    Gtk::ToggleButton* item = toolbar().item(identifier);
    // A failed ASSERT leaves this helper only; the test that called it carries on.
    ASSERT_NE(item, nullptr) << identifier;
    click(*item);
    ASSERT_TRUE(wait_for_pane(controller()->window())) << identifier;
  }

  // The pane's rows of one class, in order.
  template <class Row>
  std::vector<std::shared_ptr<Row>> rows() {
    std::vector<std::shared_ptr<Row>> found;
    // The cast picks out one kind of row and keeps the order of the pane's children, which the
    // tests compare with the order on screen.
    for (const auto& child : pane()->children()) {
      if (auto row = std::dynamic_pointer_cast<Row>(child)) found.push_back(row);
    }
    return found;
  }
  // Pairs each check box title with its state, so that one comparison covers which boxes there
  // are, their order and their values.
  std::vector<std::pair<std::string, bool>> boxes() {
    std::vector<std::pair<std::string, bool>> states;
    for (const auto& row : rows<VLMPrefLabelCheckBoxViewController>()) {
      states.emplace_back(row->button_text, row->button().get_active());
    }
    return states;
  }
  static std::string shown_title(VLMPrefPopUpButton& pop_up) {
    auto item = pop_up.selected_item();
    return item ? item->title : "(none)";
  }

  // Skips dialogs that are hidden but still among the top-level windows, so an alert already
  // answered is not taken for a new one.
  Gtk::MessageDialog* visible_dialog() {
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
      if (dialog->get_visible()) return dialog;
    }
    return nullptr;
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  int made = 0;
};

TEST_F(PreferenceWindowTest, TheToolbarOffersFiveItemsWithGeneralSelected) {
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<VLMPreferenceWindow*>(window), nullptr);
  EXPECT_EQ(window->get_title(), "Preferences");
  EXPECT_FALSE(window->get_resizable());
  EXPECT_EQ(controller()->frame_name(), "preference_framex");
  // The toolbar serves as the title bar itself, so it is compared by address.
  EXPECT_EQ(window->get_titlebar(), &toolbar());
  EXPECT_EQ(toolbar().identifiers,
            (std::vector<std::string>{"general", "accounts", "signature", "organize", "advanced"}));
  std::vector<std::string> labels;
  for (const auto& id : toolbar().identifiers) {
    Gtk::ToggleButton* item = toolbar().item(id);
    ASSERT_NE(item, nullptr) << id;
    labels.push_back(item->get_tooltip_text());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"General", "Accounts", "Signature", "Organize", "Advanced"}));
  EXPECT_EQ(toolbar().item("alias"), nullptr) << "the Aliases pane is not offered";
  EXPECT_EQ(toolbar().selected_identifier(), "general");
  EXPECT_NE(std::dynamic_pointer_cast<VLMPrefGeneralViewController>(pane()), nullptr);

  // A second request brings the same window forward.
  auto first = controller();
  // With the window already open the request must not reach the factory: the controller stays the
  // same object and the count stays at 1.
  delegate->preference_out();
  EXPECT_EQ(controller(), first);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(window->get_visible());
}

// The panes differ in height but not in width. Each click has to build a new pane, release the old
// one, resize the window and save the new frame; for "accounts" the saved text is {{0, 0}, {500,
// 400}}.
TEST_F(PreferenceWindowTest, EachClickMakesANewPaneAndTheWindowTakesItsSize) {
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* item;
    const char* pane_class;
    int width, height;
  };
  const Case cases[] = {
      {"advanced", "VLMPrefAdvancedViewController", 500, 220},
      {"accounts", "VLMPrefAccountViewController", 500, 400},
      {"signature", "VLMPrefSignatureViewController", 500, 400},
      {"organize", "VLMPrefOrganizeViewController", 500, 400},
      {"general", "VLMPrefGeneralViewController", 500, 120},
      {"general", "VLMPrefGeneralViewController", 500, 120},  // the shown item again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Held weakly, because a strong pointer here would itself keep the old pane alive and the
    // check for its release could never pass.
    std::weak_ptr<VLMViewController> before = pane();
    click_item(c.item);
    EXPECT_NE(pane(), before.lock()) << "a new pane";
    EXPECT_TRUE(wait_until([&] { return before.expired(); })) << "the old pane is let go of";
    EXPECT_EQ(pane()->class_name(), c.pane_class);
    EXPECT_EQ(toolbar().selected_identifier(), c.item);
    EXPECT_FALSE(window->get_resizable());
    EXPECT_EQ(window->get_width(), c.width);
    EXPECT_EQ(pane()->view().get_height(), c.height);
    EXPECT_EQ(nova::UserDefaults::standard().string_for_key("preference_framex"),
              "{{0, 0}, {" + std::to_string(c.width) + ", " + std::to_string(c.height) + "}}");
  }

  // The shown pane made again reads its settings again.
  ASSERT_EQ(boxes().front(), std::make_pair(std::string("Play sounds when receiving/sending mail"), true));
  // The store changes while the General pane is already on screen. Clicking the same item builds
  // the pane anew, and the new box has to open off.
  store(vlm_pref::notification_sound, std::int64_t{0});
  click_item("general");
  EXPECT_EQ(boxes().front().second, false);

  // The Aliases pane, known but not offered, is an empty area; an unknown item changes nothing.
  toolbar().change_panel("alias");
  ASSERT_TRUE(wait_for_pane(window));
  EXPECT_NE(std::dynamic_pointer_cast<VLMPrefAliasViewController>(pane()), nullptr);
  EXPECT_EQ(pane()->view().get_width(), 500);
  EXPECT_EQ(pane()->view().get_height(), 400);
  EXPECT_EQ(pane()->view().get_first_child(), nullptr);
  auto alias = pane();
  toolbar().change_panel("support");
  // The same object is still shown, so the unknown identifier neither replaced the pane nor
  // emptied the window.
  EXPECT_EQ(pane(), alias);
}

// Closing with Advanced on screen leaves a height of 220 saved. The next window starts on General
// all the same, and that pane's 120 takes the place of the saved height.
TEST_F(PreferenceWindowTest, ReopenedItShowsGeneralAtTheStoredSize) {
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  click_item("advanced");
  LogCapture log;
  // The description is taken while the window exists, because the log line looked for after
  // closing contains it.
  const std::string window_description = dynamic_cast<VLMPreferenceWindow*>(window)->description();
  std::weak_ptr<VLMGenericWindowController> first = controller();
  controller()->close();
  // Waits for two things: the delegate has dropped its pointer, and nobody else still holds the
  // controller.
  ASSERT_TRUE(wait_until([&] { return !delegate->my_preference_controller && first.expired(); }));
  EXPECT_NE(log.text().find("deinit " + window_description), std::string::npos) << "the window went with it";
  EXPECT_EQ(nova::UserDefaults::standard().string_for_key("preference_framex"), "{{0, 0}, {500, 220}}");

  window = open_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(toolbar().selected_identifier(), "general");
  EXPECT_NE(std::dynamic_pointer_cast<VLMPrefGeneralViewController>(pane()), nullptr);
  int width = 0, height = 0;
  window->get_default_size(width, height);
  // The default size is compared as well as the actual width, since a new window that took over
  // the saved frame would say 220 here.
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(500, 120));
  EXPECT_EQ(nova::UserDefaults::standard().string_for_key("preference_framex"), "{{0, 0}, {500, 120}}");
  EXPECT_EQ(window->get_width(), 500);
}

// Nothing is stored beforehand, so each state seen here is what the panes show for a key that has
// no value yet.
TEST_F(PreferenceWindowTest, AFreshPreferenceFileShowsTheDefaults) {
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  using Boxes = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(boxes(), (Boxes{{"Play sounds when receiving/sending mail", true}, {"Open Links in Background", false}}));
  auto pop_ups = rows<VLMPrefLabelPopUpViewController>();
  ASSERT_EQ(pop_ups.size(), 1u);
  EXPECT_EQ(pop_ups[0]->text_field().get_text(), "Mark as Read:");
  EXPECT_EQ(shown_title(pop_ups[0]->pop_up_button()), "On Click");
  ASSERT_TRUE(save_png_when_drawn(*window, artifact("prefs-general.png"), 0.02));

  // The account is added before the Advanced pane is built, so its sender rows have an address
  // they could show and still have to open on "Selected Account".
  add_account("ann@example.com", 1);
  click_item("advanced");
  EXPECT_EQ(boxes(), (Boxes{{"Auto Load Remote Images", true},
                            {"Show Icons", true},
                            {"Always Reply All", false},
                            {"Send and Archive", false}}));
  auto senders = rows<VLMPrefChooseSenderViewController>();
  ASSERT_EQ(senders.size(), 2u);
  std::vector<std::string> labels;
  for (const auto& sender : senders) {
    labels.push_back(sender->text_field().get_text());
    EXPECT_EQ(shown_title(sender->pop_up_button()), "Selected Account") << sender->pref_key;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Default Sender:", "Global Reply:"}));
  auto advanced = std::dynamic_pointer_cast<VLMPrefAdvancedViewController>(pane());
  ASSERT_NE(advanced, nullptr);
  Gtk::Button& reset = advanced->reset_button();
  EXPECT_EQ(reset.get_label(), "Reset Icons");
  // The button starts at 200 from the left and 20 above the lower edge of a pane 220 high: 220 -
  // 20 - 24 = 176 is its top.
  EXPECT_EQ(border_box(reset, advanced->view()), (std::array<int, 4>{200, 220 - 20 - 24, 160, 24}));
  ASSERT_TRUE(save_png_when_drawn(*window, artifact("prefs-advanced.png"), 0.02));
}

// Goes through three resets of the icon store: two that wait and then work, one that fails with
// its pane on screen, and one that fails after its pane was replaced.
TEST_F(PreferenceWindowTest, ResetIconsQueuesAResetPerPressAndShowsAFailureOverThePane) {
  ScratchFolder icons;
  auto& manager = VLMIconManager::shared();
  ASSERT_FALSE(manager.activate(icons.path()));
  Gtk::Window* window = open_window();
  ASSERT_NE(window, nullptr);
  click_item("advanced");
  auto advanced = std::dynamic_pointer_cast<VLMPrefAdvancedViewController>(pane());
  ASSERT_NE(advanced, nullptr);

  // Suspending the queue holds both presses in it, so they can be counted before either has run.
  manager.reset_icon_queue.set_suspended(true);
  click(advanced->reset_button());
  click(advanced->reset_button());
  EXPECT_EQ(manager.reset_icon_queue.operation_count(), 2u);
  EXPECT_FALSE(manager.active) << "no icons are served while a reset waits";
  manager.reset_icon_queue.set_suspended(false);
  ASSERT_TRUE(wait_until([&] { return manager.reset_icon_queue.operation_count() == 0; }));
  // An empty queue does not show that the main loop has handled the answers, so the loop gets
  // another turn before the state is read.
  spin_for(std::chrono::milliseconds(0));
  EXPECT_TRUE(manager.active);
  EXPECT_TRUE(std::filesystem::is_directory(icons / "Gravatar"));
  EXPECT_EQ(visible_dialog(), nullptr) << "a reset that worked shows nothing";

  // Without the store the reset fails: its error is logged and shown over the pane, and the
  // icons are served again.
  LogCapture log;
  // With no default stack the reset cannot get a transaction, which is the error expected in the
  // alert and in the log.
  nova::data::Stack::set_default_stack(nullptr);
  click(advanced->reset_button());
  Gtk::MessageDialog* dialog = nullptr;
  // The assignment inside the condition keeps the dialog that ended the wait for the checks below.
  ASSERT_TRUE(wait_until([&] { return (dialog = visible_dialog()) != nullptr; }));
  EXPECT_EQ(dialog->get_transient_for(), window) << "shown over the pane";
  EXPECT_EQ(std::string(dialog->property_secondary_text().get_value()),
            VLMError(data_error::missing_transaction).localized_description());
  EXPECT_TRUE(manager.active);
  EXPECT_NE(log.text().find("reset_icons data_error.missing_transaction"), std::string::npos) << log.text();
  // The alert is answered and gone before the next step, where any visible dialog has to be a new
  // one.
  dialog->response(Gtk::ResponseType::OK);
  ASSERT_TRUE(wait_until([&] { return visible_dialog() == nullptr; }));

  // A pane taken out of the window while its reset waits is kept until the answer, which then
  // comes as an alert of its own.
  manager.reset_icon_queue.set_suspended(true);
  click(advanced->reset_button());
  std::weak_ptr<VLMViewController> weak = advanced;
  // The test gives up its own pointer and the click takes the pane out of the window, so if the
  // pane still exists it is the waiting reset that holds it.
  advanced.reset();
  click_item("advanced");
  EXPECT_FALSE(weak.expired());
  manager.reset_icon_queue.set_suspended(false);
  ASSERT_TRUE(wait_until([&] { return (dialog = visible_dialog()) != nullptr; }));
  // The stack comes back only once the alert is up, because the reset still had to fail without
  // it. Later tests share the same default stack.
  nova::data::Stack::set_default_stack(stack);
  EXPECT_TRUE(manager.active);
  EXPECT_TRUE(wait_until([&] { return weak.expired(); })) << "let go of once the reset has answered";
}

}  // namespace

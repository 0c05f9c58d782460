// The "Actions" window over a store: opened by the application delegate, its rows following the
// stored records, the remove button and "Clean".
#include "Actions/Window/VLMActionTableCellView.h"
#include "Actions/Window/VLMActionTableViewController.h"
#include "Actions/Window/VLMActionWindowController.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/DataOperationFixture.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/GuiTest.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

using namespace nova::test;
using nova::data::ObjectId;
using nova::data::Transaction;

namespace {

// Opens the real window through the application delegate over the fixture's store. Tests change
// the store or click the buttons, then wait for the table to follow, because the rows are updated
// from the main loop.
class ActionWindowTest : public VLMDataOperationFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMDataOperationFixture::SetUp();
    // A window frame left in the process-wide defaults by an earlier run must not shape this
    // window.
    nova::UserDefaults::standard().remove(VLMAppDelegate::action_frame_key);
    VLMAppDelegate::install_window_factory(VLMAppDelegate::action_frame_key,
                                           [this](const auto& owner, const std::string& key) {
                                             // Counts the windows built, so that a test can tell a
                                             // reused window from a second one.
                                             ++made;
                                             return VLMActionWindowController::make(owner, key);
                                           });
  }
  void TearDown() override {
    if (delegate->my_action_controller) delegate->my_action_controller->close();
    // The delegate lets go of its controller once the window has closed; this is waited for before
    // the factory and the store go away.
    wait_until([&] { return !delegate->my_action_controller; });
    // The installed factory captures this fixture, so it is replaced by an empty one before the
    // fixture is destroyed.
    VLMAppDelegate::install_window_factory(VLMAppDelegate::action_frame_key, {});
    VLMDataOperationFixture::TearDown();
  }
  // Needs an open window, as the delegate's controller is used unchecked; gives null if the
  // content is of another class.
  std::shared_ptr<VLMActionTableViewController> content() {
    return std::dynamic_pointer_cast<VLMActionTableViewController>(
        delegate->my_action_controller->content_view_controller());
  }
  // A record of the type, state and minutes after the fixture's start, on a thread of a message
  // with the subject when one is given.
  ObjectId add(vlm_action_type type, vlm_action_run_state state, int minutes, const char* subject = nullptr) {
    // The thread, its message and the action are made in one transaction. The id is returned so
    // that tests can compare it with the objects in the rows.
    return stack->perform_sync([&](Transaction& t) {
      VLMAction action = VLMAction::create(t);
      if (subject) {
        VLMThread thread = VLMThread::create(t);
        VLMMessage message = VLMMessage::create(t);
        message.set_subject(std::string(subject));
        message.set_thread(thread);
        action.add_to_action_threads(thread);
      }
      action.set_action_type(std::string(vlm_action_type_text(type)));
      action.set_action_run_state(raw_value(state));
      // The minutes decide the place in the table: a record at minute 2 comes above one at minute
      // 1.
      action.set_date(now() + std::chrono::minutes(minutes));
      return action.object_id();
    });
  }
  // Counts in the store itself, which shows that a row gone from the table was also deleted as a
  // record.
  std::size_t records() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); });
  }
  // The ids in display order, so comparing with a list checks both the content and the sorting.
  // The cast throws if a row holds anything but an ObjectId.
  std::vector<ObjectId> rows() {
    auto& table = content()->table_view();
    std::vector<ObjectId> ids;
    for (guint i = 0; i < table.rows()->get_n_items(); ++i) ids.push_back(std::any_cast<ObjectId>(table.rows()->get_item(i)->object));
    return ids;
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  int made = 0;
};

TEST_F(ActionWindowTest, TheWindowShowsTheRecordsLiveAndRemovesAndCleansThem) {
  delegate->open_actions_window();
  ASSERT_TRUE(delegate->my_action_controller);
  Gtk::Window* window = delegate->my_action_controller->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_title(), "Actions");
  EXPECT_EQ(delegate->my_action_controller->frame_name(), "action_framex");
  ASSERT_TRUE(wait_until([&] { return window->get_visible() && content()->table_view().get_mapped(); }));
  auto controller = content();
  EXPECT_EQ(controller->table_view().number_of_rows(), 0u);
  EXPECT_FALSE(controller->btn_action_del->get_sensitive());

  // Newest first, as they are stored.
  const ObjectId older = add(vlm_action_type::archive, vlm_action_run_state::done, 1);
  const ObjectId newer = add(vlm_action_type::trash, vlm_action_run_state::failed, 2, "Quarterly figures");
  ASSERT_TRUE(wait_until([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows(), (std::vector<ObjectId>{newer, older}));
  // Looked up anew at each call: the result is null as long as the first row has no cell of this
  // class, which is why it is waited for before its fields are read.
  auto first_cell = [&]() -> VLMActionTableCellView* {
    auto item = controller->table_view().rows()->get_item(0);
    return dynamic_cast<VLMActionTableCellView*>(item->cell);
  };
  ASSERT_TRUE(wait_until([&] { return first_cell() != nullptr; }));
  EXPECT_EQ(first_cell()->action_desc_field->get_text(), "Quarterly figures");
  // Finding the text at position 0 means the field starts with it; what follows the comma is left
  // open.
  EXPECT_EQ(first_cell()->action_info_field->get_text().find(" State: failed,"), 0u);
  // The height is only right after a layout pass, so it is waited for as well.
  EXPECT_TRUE(wait_until([&] { return first_cell() && first_cell()->get_height() == 60; }));

  // Selects by record, not by position: the older record is the second row, and the newer one must
  // survive the removal.
  controller->select_object(std::any(older));
  EXPECT_TRUE(controller->btn_action_del->get_sensitive());
  ASSERT_TRUE(save_png_when_drawn(*window, artifact("actions-window.png"), 0.02));
  click(*controller->btn_action_del);
  ASSERT_TRUE(wait_until([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows(), std::vector<ObjectId>{newer});
  EXPECT_EQ(records(), 1u);
  // The selection does not move on to the remaining row, so there is nothing to remove and the
  // button is disabled again.
  EXPECT_FALSE(controller->btn_action_del->get_sensitive()) << "the selected row went";

  // Records still queued or running go as well.
  add(vlm_action_type::mark_as_read, vlm_action_run_state::created, 3);
  add(vlm_action_type::archive, vlm_action_run_state::running, 4);
  // The failed record left from above and the two new ones make three; all are shown before
  // "Clean" is clicked.
  ASSERT_TRUE(wait_until([&] { return rows().size() == 3; }));
  click(*controller->btn_clean);
  ASSERT_TRUE(wait_until([&] { return rows().empty(); }));
  EXPECT_EQ(records(), 0u);
}

TEST_F(ActionWindowTest, ASecondRequestBringsTheSameWindowForward) {
  delegate->open_actions_window();
  auto first = delegate->my_action_controller;
  ASSERT_TRUE(first);
  delegate->open_actions_window();
  // The same pointer together with a count of one shows that no second window was built, not even
  // one that was dropped at once.
  EXPECT_EQ(delegate->my_action_controller, first);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(first->window()->get_visible());
}

}  // namespace

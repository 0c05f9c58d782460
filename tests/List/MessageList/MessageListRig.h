// The message list over a store of two accounts (Alice and Bob, with the unified account), on a
// stand-in host, with time on a manual clock, a recording action manager, preferences the test
// sets, its own notification centre, a fixed "now" for the row dates, a scripted reachability
// answer and a recording folder cleaner.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/System/UserDefaults.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "MessageListStandIns.h"
#include "support/FakeLayerHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nova::test {

// Notes the account manager's events: kind, reveal flag and threads.
class EventRecorder : public VLMAccountManagerEventProtocol {
 public:
  struct Event {
    account_manager_change kind;
    bool reveal;
    VLMThreadRefs threads;
  };
  std::vector<Event> events;
  void account_manager_did_change(const VLMAccountRef&, const VLMFolderRef&, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool reveal) override {
    events.push_back({kind, reveal, threads});
  }
};

// Counts the refetches of a monitor.
class RefetchCounter : public nova::data::ListMonitorObserver {
 public:
  int refetches = 0;
  void list_did_refetch(nova::data::ListMonitor&) override { ++refetches; }
};

class MessageListRig : public VLMTwoAccountsFixture {
 protected:
  using Clock = std::chrono::system_clock;

  MessageListRig() : use_clock_(clock) {}

  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    root->set_host(host);
    root->set_frame({0, 0, width, height});
    manager = std::make_shared<VLMAccountManager>(defaults);
    manager->multi_delegate.add(events);
    make_list();
  }

  void TearDown() override {
    list.reset();
    manager.reset();
    nova::layer::AnimationDriver::shared().step();
    nova::drain_main_queue();
    VLMTwoAccountsFixture::TearDown();
  }

  VLMMessageListServices services() {
    VLMMessageListServices made;
    made.account_manager = manager;
    made.preferences = &preferences;
    made.actions = actions;
    made.clock = clock;
    made.notifications = &center;
    made.stack = stack;
    made.cell_icon = [this](const std::optional<VLMIconSender>& sender, std::shared_ptr<VLMIconCell>) {
      icon_requests.push_back(sender);
    };
    made.refresh_icon = [](const std::optional<VLMIconSender>&, bool, bool, std::function<void()> done) { done(); };
    made.listen = [](const std::shared_ptr<VLMMessageViewController>&) {};
    made.now = [this] { return now_shown; };
    made.reachable = [this] { return network_up; };
    made.clean_folder = [this](const VLMFolderRef& folder) { cleaned.push_back(folder.id()); };
    return made;
  }

  // A list whose layers are built in a host layer of the rig's size.
  void make_list() {
    list = std::make_shared<VLMMessageViewController>(services());
    list->my_host_layer = OVLView::make<OVLHostView>();
    list->my_host_layer->nsview = host;
    list->my_host_layer->set_frame({0, 0, width, height});
    root->add_sublayer(list->my_host_layer);
    list->build_layers();
  }

  void start() {
    list->start_list();
    commit();
  }
  void commit() {
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
  }
  // Moves time on by `by`; what falls due runs on the main queue.
  void wait_for(std::chrono::milliseconds by) {
    clock->advance(by);
    nova::drain_main_queue();
  }
  // Frames until the table's animations are over.
  void settle() {
    for (int frame = 0; frame < 100; ++frame) {
      clock->advance(std::chrono::milliseconds(100));
      nova::layer::AnimationDriver::shared().step();
      nova::drain_main_queue();
    }
  }

  void select(const Box& box, folder_type type) {
    manager->select_folder(stack->perform_read([&](Transaction& t) { return VLMFolderRef(box.folder(t, type)); }), false);
    commit();
  }
  OVLTableView& table() { return *list->table_view(); }
  // The thread shown at `row`.
  ObjectId thread_at(std::int64_t row) {
    auto look = list->look_at(row);
    return look ? look->thread.id() : ObjectId();
  }
  std::vector<ObjectId> shown_threads() {
    std::vector<ObjectId> threads;
    for (std::int64_t row = 0; row < table().number_of_rows; ++row) threads.push_back(thread_at(row));
    return threads;
  }
  std::shared_ptr<OVLMessageTableCellView> cell_at(std::int64_t row) {
    for (const auto& view : table().row_views) {
      if (view->row() == row) return std::dynamic_pointer_cast<OVLMessageTableCellView>(view->cell_view);
    }
    return nullptr;
  }
  static std::vector<ObjectId> ids(const VLMThreadRefs& threads) {
    std::vector<ObjectId> out;
    for (const auto& ref : threads) out.push_back(ref.id());
    return out;
  }
  std::vector<ObjectId> commanded_threads(std::size_t index) const {
    std::vector<ObjectId> out;
    for (const auto& ref : *actions->commands.at(index).threads) out.push_back(ref.id());
    return out;
  }

  double width = 380;
  double height = 600;
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<FakeLayerHost> host = std::make_shared<FakeLayerHost>();
  std::shared_ptr<nova::layer::Layer> root = nova::layer::Layer::create();
  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  MapPreferences preferences;
  std::shared_ptr<RecordingActions> actions = std::make_shared<RecordingActions>();
  std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();
  std::vector<std::optional<VLMIconSender>> icon_requests;
  nova::NotificationCenter center;
  Clock::time_point now_shown = Clock::now();
  // What the reachability monitor answers; the folders the cleaner was asked to empty.
  bool network_up = true;
  std::vector<ObjectId> cleaned;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMMessageViewController> list;

 private:
  nova::ScopedClock use_clock_;
};

}  // namespace nova::test

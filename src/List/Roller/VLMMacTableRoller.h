// Keeps the sender icons of the rows on screen coming in: every 2 seconds, on the main queue,
// the roller looks at the visible cells of its list and, for each cell that shows a message
// whose icon has not been fetched, asks the avatar pipeline for that sender's icon, one request
// at a time on its own queue (the icon reaches the cell through the pipeline's own
// notification). Only a roller named "ICON_ROLLER" asks, and only while the preference
// "pref_show_icons" holds 1. A roll under way makes the next ticks do nothing until its last
// request has been answered; a new roll first cancels what is still queued.
//
// The list owns its roller and the roller holds the list weakly. The owner makes it with
// std::make_shared, lets it follow the application's activation (observe_app_activation:
// resigning active cancels the queued requests, becoming active clears `rolling`) and starts
// roll_timer(), which keeps ticking for the roller's whole life.
//
//   auto roller = std::make_shared<VLMMacTableRoller>(VLMMacTableRoller::icon_roller_identifier, list);
//   roller->observe_app_activation();
//   roller->roll_timer().start();
#pragma once

#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/Roller/VLMMacTableRollerProtocol.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMMacTableRoller : public std::enable_shared_from_this<VLMMacTableRoller> {
 public:
  static constexpr const char* icon_roller_identifier = "ICON_ROLLER";
  static constexpr nova::Duration roll_interval = std::chrono::seconds(2);

  // One icon request: the sender, black-and-white, fetch, and what to run once it is answered.
  using IconRefresher = std::function<void(const std::optional<VLMIconSender>& sender, bool bw, bool fetch,
                                           std::function<void()> completion)>;
  // What the roller works with; an absent one is the process's own (the preference store, the
  // avatar utility, the current clock when the timer is made).
  struct Services {
    VLMPreferenceData* preferences = nullptr;
    IconRefresher refresh_icon;
    std::shared_ptr<nova::Clock> clock;
  };

  // `queue`: where the requests run; the roller makes it one-at-a-time.
  VLMMacTableRoller(std::string identifier, std::weak_ptr<VLMMacTableRollerProtocol> table);
  VLMMacTableRoller(std::string identifier, std::weak_ptr<VLMMacTableRollerProtocol> table, nova::OperationQueue queue,
                    Services services);
  // Ends its observations and cancels what is still queued.
  ~VLMMacTableRoller();
  VLMMacTableRoller(const VLMMacTableRoller&) = delete;
  VLMMacTableRoller& operator=(const VLMMacTableRoller&) = delete;

  const std::string identifier;
  std::weak_ptr<VLMMacTableRollerProtocol> table;
  // A roll is under way. Main thread.
  bool rolling = false;
  nova::OperationQueue queue;

  // The timer, made (by make_roll_timer) on first use.
  VLMRepeater& roll_timer();
  // A 2-second repeater without end, tolerance 0, ticking roll on the main queue, started at once.
  virtual std::unique_ptr<VLMRepeater> make_roll_timer();

  // The timer's tick, on the main queue.
  virtual void roll();
  // The chain's completion: on the main queue, asynchronously, rolling = false, unless a newer
  // roll has started by then (the chain of a roll that becoming active gave up on ends when the
  // next roll cancels it, and must not end that roll).
  void chain_finished(std::uint64_t roll_number);
  // Cancels every queued request (the application resigns active).
  void appMovedToBackground(const nova::Notification& notification);
  // rolling = false (the application became active).
  void appMovedToForeground(const nova::Notification& notification);
  // Registers the two handlers for the application's resign-active and become-active
  // notifications on `center`; they run on the posting thread (the main thread).
  void observe_app_activation(nova::NotificationCenter& center = nova::NotificationCenter::default_center());

  // One request through the avatar pipeline (or the stand-in given with the services).
  void refresh_icon(const std::optional<VLMIconSender>& sender, std::function<void()> completion) const;
  // True when "pref_show_icons" holds the integer 1.
  bool show_icons() const;

 private:
  Services services_;
  // Counts the rolls started (main thread).
  std::uint64_t rolls_ = 0;
  std::unique_ptr<VLMRepeater> roll_timer_;
  std::vector<nova::ObserverToken> observations_;
};

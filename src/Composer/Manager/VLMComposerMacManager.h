// The one owner of the open composer windows. A compose command hands it the opening
// parameters: the draft is made on composer_queue (one at a time, in the order asked) and its
// composer window opens on the main queue; the manager keeps each window controller until its
// window has closed. All composer windows share one saved size ("composer_frame_key").
//
// Installed at start-up as the compose commands' VLMComposerLauncher (install()). Quitting asks
// it how many composer saves are still on their way to the store.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Data/Object.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VLMComposerWindowController;
class VLMComposerViewController;

class VLMComposerMacManager : public VLMComposerLauncher,
                              public VLMManageWindowControllerProtocol,
                              public VLMErrorProtocol,
                              public std::enable_shared_from_this<VLMComposerMacManager> {
 public:
  static constexpr const char* composer_frame_key = "composer_frame_key";

  // The process-wide manager, made on first use.
  static std::shared_ptr<VLMComposerMacManager> shared();
  // Makes the shared manager the composer launcher of the compose commands.
  static void install();

  VLMComposerMacManager();

  // Serial: the drafts of new composers are made here.
  nova::OperationQueue composer_queue;

  // VLMComposerLauncher
  void launch_composer(const VLMComposerInfo& info) override;
  View show_fetching_view() override;
  void delay_then_continue(const View& view, std::function<void()> continuation) override;
  draft_shown bring_forward_composer_of(const std::string& zguid) override;
  int pending_composer_saves() const override;

  // The completion of the draft-making operation, on the thread it finishes on.
  void launch_composer(VLMBaseOperation& operation);
  // Opens a composer window on the draft; from any thread (the work runs on the main queue).
  // Attachments the draft came without, by name, are then named in an alert over it.
  void open_composer(nova::data::ObjectId draft, std::vector<std::string> missing_attachments = {});

  // VLMManageWindowControllerProtocol: insert_window_controller and remove_window_controller.
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override;
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) override;

  // The open composers' window controllers (main thread).
  const std::set<std::shared_ptr<VLMGenericWindowController>>& composers() const { return composers_; }
  // Their composers, in no particular order (main thread).
  std::vector<std::shared_ptr<VLMComposerViewController>> composer_view_controllers() const;

 private:
  std::set<std::shared_ptr<VLMGenericWindowController>> composers_;
};

// The end of the process, whichever way quitting went (the reply granted at once, the quit poll,
// "Quit" in an alert, a signal, the notification's "Quit Now"): once no composer save is pending
// (VLMComposerLauncher::shared(), when one is installed) and the action manager hands over no
// command (every record asked for is made and its batch, if it runs, counted), the default
// stack's writer queue is drained on a worker thread, so that a draft or an action record queued
// a moment before is on disk; then, on the main queue, the stack stops being the default one
// ("store closed") and is kept for the process's last step, which closes its file once no worker
// is left (vlm_exit_process); every log line goes to the log files, and `exit` runs. Only the
// first finish() does anything. Main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class VLMActionManager;

class VLMProcessEnd : public std::enable_shared_from_this<VLMProcessEnd> {
 public:
  // How often the pending composer saves and commands are asked again.
  static constexpr std::chrono::milliseconds save_poll{20};
  static constexpr int wait_report_polls = 250;

  // `actions` must outlive the end.
  void finish(VLMActionManager& actions, std::function<void()> exit);
  bool started() const { return started_; }
  bool ended() const { return ended_; }

 private:
  void wait_for_saves_and_records();
  void drain_store();
  void close_and_exit();

  bool started_ = false;
  bool ended_ = false;
  int polls_ = 0;
  VLMActionManager* actions_ = nullptr;
  std::function<void()> exit_;
};

// Follows the start-up for the person who launched Nova before its main window exists: tells
// on standard output when the sign-in window and the welcome sheet appear and which account and
// folder end up selected, and, once the first folder-list sync and inbox refresh have ended, one
// line per account and sidebar folder with what is stored and what Gmail counts, then
// "sync done" (or "sync failed: " and the error). In the headless demo (no one at the screen) it also pictures the
// welcome sheet into a file and presses its GO button as the user would.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMAppDelegate;

class VLMStartupReport : public VLMAccountManagerEventProtocol, public std::enable_shared_from_this<VLMStartupReport> {
 public:
  VLMStartupReport(std::shared_ptr<VLMAppDelegate> delegate, bool headless_demo,
                   std::optional<std::filesystem::path> screenshot);

  // Starts watching (main thread).
  void start();
  // The line for the selection as it is now.
  static std::string selection_line(const VLMAccountManager& manager);
  // The lines of the first sync: "synced <mail> <path>: <n> threads stored, Gmail <threadsTotal>
  // threads, <threadsUnread> unread" for every enabled account's sidebar folder (main thread).
  static std::vector<std::string> sync_lines();
  // True once the first sync has been reported.
  bool sync_reported() const { return sync_reported_; }

  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool reveal) override;

 private:
  bool poll();
  void report_sync(const std::optional<VLMError>& error);

  std::shared_ptr<VLMAppDelegate> delegate_;
  bool headless_demo_;
  std::optional<std::filesystem::path> screenshot_;
  bool sign_in_seen_ = false;
  bool welcome_seen_ = false;
  int welcome_polls_ = 0;
  bool sync_reported_ = false;
};

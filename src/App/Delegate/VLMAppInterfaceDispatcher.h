// The application's handler of the interface kinds of commands until the shell's interface
// takes them over: show_select_message queues VLMShowSelectMessageOperation on its own serial
// queue; every other kind is logged ("interface command not handled ") and dropped.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMActionManagerSeams.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <memory>

class VLMAppInterfaceDispatcher : public VLMActionInterfaceDispatcher {
 public:
  // `account_manager` null: the shared one.
  explicit VLMAppInterfaceDispatcher(std::shared_ptr<VLMAccountManager> account_manager = nullptr)
      : account_manager_(std::move(account_manager)) {}

  void run(const std::shared_ptr<VLMRunActionInfo>& info) override;

  nova::OperationQueue interface_queue{"interface_queue", 1};

 private:
  std::shared_ptr<VLMAccountManager> account_manager_;
};

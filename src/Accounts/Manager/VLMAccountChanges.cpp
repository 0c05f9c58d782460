// The account changes of the preferences' accounts pane: each queues one account operation on
// the serial account_queue and hands its error (or nothing) to the caller's completion, on the
// thread on which the operation finishes.
#include "Accounts/AddAccount/VLMAddAccountOperation.h"
#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Lifecycle/VLMEnableAccountOperation.h"
#include "Accounts/Lifecycle/VLMRemoveAccountOperation.h"
#include "Accounts/Manager/VLMAccountManager.h"
#include "Sync/Push/VLMPushAccountOperation.h"

namespace {

// Hands the operation to the queue with the completion attached. The block is set first because
// the operation may start, and finish, as soon as it is queued. An empty completion is allowed and
// is simply not called.
void queue_change(nova::OperationQueue& queue, const std::shared_ptr<VLMBaseOperation>& operation,
                  VLMAccountManager::Completion completion) {
  operation->set_complete_block([completion = std::move(completion)](VLMBaseOperation& op) {
    if (completion) completion(op.error());
  });
  queue.add_operation(operation);
}

}  // namespace

void VLMAccountManager::enable_account(const VLMAccountRef& account, account_state state, Completion completion) {
  auto operation = std::make_shared<VLMEnableAccountOperation>();
  operation->account = account;
  operation->account_statex = state;
  // The operation shares ownership, so the manager outlives the queued change. This needs a
  // manager that is itself held by a shared_ptr; shared_from_this throws std::bad_weak_ptr
  // otherwise.
  operation->xaccount_protocol = shared_from_this();
  queue_change(account_queue, operation, std::move(completion));
}

// The caller gets one completion for the whole removal, with the error of the outer operation and
// not of its single steps.
void VLMAccountManager::remove_account(const VLMAccountRef& account, Completion completion) {
  auto operation = std::make_shared<VLMRemoveAccountOperation>();
  operation->account = account;
  operation->xaccount_protocol = shared_from_this();
  queue_change(account_queue, operation, std::move(completion));
}

// Queues the store step directly, without the follow-up steps that a removal or an enabling
// brings. The bag is shared and not copied, and it is read only when the transaction runs, so the
// caller must leave it unchanged until the completion.
void VLMAccountManager::update_account(std::shared_ptr<VLMAccountDetailUpdate> bag, Completion completion) {
  auto operation = std::make_shared<VLMUpdateAccountDataOperation>();
  operation->bag = std::move(bag);
  queue_change(account_queue, operation, std::move(completion));
}

// The shadow goes to the operation as it is, with whatever push state the caller has set on it.
void VLMAccountManager::push_account(std::shared_ptr<VLMAccountShadow> shadow, Completion completion) {
  auto operation = std::make_shared<VLMPushAccountOperation>();
  operation->account_shadow = std::move(shadow);
  queue_change(account_queue, operation, std::move(completion));
}

void VLMAccountManager::add_account(std::optional<std::string> mail,
                                    std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller,
                                    Completion completion) {
  auto operation = std::make_shared<VLMAddAccountOperation>();
  operation->mail = std::move(mail);
  operation->add_account_controller = std::move(add_account_controller);
  operation->xaccount_protocol = shared_from_this();
  queue_change(account_queue, operation, std::move(completion));
}

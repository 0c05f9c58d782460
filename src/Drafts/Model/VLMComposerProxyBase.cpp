/*
 * Moves changes of a model's modified flags onto the main queue, where apply_modified sets them
 * and then tells the listeners.
 */
#include "Drafts/Model/VLMComposerProxyBase.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"

void VLMComposerProxyBase::set_modified(bool flag) {
  // The lock fails when no shared_ptr owns the model, as during construction; the change is then
  // dropped.
  std::shared_ptr<VLMComposerProxyBase> self = weak_from_this().lock();
  if (!self) {
    log_error("set_modified on a composer model that nothing holds");
    return;
  }
  nova::DispatchQueue::main()->async([self = std::move(self), flag] { self->apply_modified(flag); });
}

void VLMComposerProxyBase::apply_modified(bool flag) {
  modified_ = flag;
  log_verbose(std::string("composer_modified ") + (flag ? "true" : "false"));
  if (!flag) return;
  // Set before the listeners run, so they already see both flags as true.
  ever_modified_ = true;
  compose_proxy_message_multi_delegatex.invoke(
      [](VLMComposerProxyBaseProtocol& listener) { listener.composer_proxy_changed(); });
}

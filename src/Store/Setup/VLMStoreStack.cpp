/*
 * Gathers the file, model, key provider, logger, clock and data steps into options and opens the
 * stack with them. An error from opening passes to the caller.
 */
#include "Store/Setup/VLMStoreStack.h"

#include "Store/Files/VLMPathUtility.h"
#include "Store/Model/VLMStoreModel.h"
#include "Store/Setup/VLMStoreDataSteps.h"
#include "Store/Setup/VLMStoreLogger.h"

std::shared_ptr<nova::data::Stack> vlm_open_store_stack(const std::filesystem::path& file,
                                                        std::shared_ptr<nova::data::KeyProvider> key_provider,
                                                        std::function<nova::data::Date()> clock) {
  nova::data::StackOptions options;
  options.file = file;
  options.model = &vlm_store_model();
  options.key_provider = std::move(key_provider);
  options.logger = std::make_shared<VLMStoreLogger>();
  options.clock = std::move(clock);
  options.data_steps = vlm_store_data_steps();
  auto stack = nova::data::Stack::open(std::move(options));
  // Installed before the stack is handed out, so the caller's first transaction already runs with
  // the hooks.
  VLMPathUtility::install_delete_hooks(*stack);
  return stack;
}

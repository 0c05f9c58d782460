// The thread diagnostics of the interface dispatcher: a thread's folders, messages and sort rows
// written to the log at info level.
#include "App/Interface/VLMInterface.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

namespace {

// An optional text as the diagnostics write it: Optional("text"), or nil.
std::string optional_text(const std::optional<std::string>& text) {
  return text ? "Optional(\"" + *text + "\")" : "nil";
}

}  // namespace

void VLMInterface::log_thread_info(const VLMShadowRef<VLMThread>& ref) {
  auto current = stack();
  if (!current) return;
  nova::data::ReadContext(current).read([&](nova::data::Transaction& t) {
    VLMThread thread = ref.in(t);
    if (!thread) return;
    ::log_info("----- thread_info -----");
    std::string names;
    for (const VLMFolder& folder : thread.folders()) {
      const auto name = folder.name();
      if (!name) continue;
      names += (names.empty() ? "\"" : ", \"") + *name + "\"";
    }
    ::log_info("thread_info folders [" + names + "]");
    ::log_info("VLMMessage");
    for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) {
      ::log_info("msg " + VLMMessageUtility::debug_description(message));
    }
    ::log_info("VLMThreadSort");
    for (const VLMThreadSort& sort : thread.sort_threads()) log_sort_row(sort);
  });
}

void VLMInterface::log_sort_row(const VLMThreadSort& sort) {
  const VLMMessage message = sort.message();
  const VLMFolder folder = sort.folder();
  ::log_info("sortt " + optional_text(message ? message.subject() : std::nullopt) + " " +
             optional_text(folder ? folder.name() : std::nullopt));
}

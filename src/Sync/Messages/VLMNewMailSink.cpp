#include "Sync/Messages/VLMNewMailSink.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<std::shared_ptr<const VLMNewMailSink::Sink>>& installed() {
  static std::atomic<std::shared_ptr<const VLMNewMailSink::Sink>> sink;
  return sink;
}

}  // namespace

namespace VLMNewMailSink {

void install(Sink sink) {
  installed().store(sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr);
}

void post(const VLMNewMailNotice& notice) {
  if (const auto sink = installed().load()) (*sink)(notice);
}

}  // namespace VLMNewMailSink

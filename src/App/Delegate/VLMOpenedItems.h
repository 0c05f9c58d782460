// What Nova does with the files and links it is opened with (from the file manager, or handed
// over by a second launch): a link goes first to a sign-in that waits for the browser's
// redirect; other file links count as files; any other link is dropped. Files become the
// attachments of one new message.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A sign-in waiting for the browser to come back with its answer.
class VLMExternalUserAgentFlow {
 public:
  virtual ~VLMExternalUserAgentFlow() = default;
  // True when the URL is the answer this flow waited for (the flow then goes on by itself).
  virtual bool resume_external_user_agent_flow_with_url(const std::string& url) = 0;
};

namespace VLMOpenedItems {

// The sign-in waiting for its redirect, if any (main thread). The built-in sign-in window answers
// its own redirects, so it never leaves one here.
std::shared_ptr<VLMExternalUserAgentFlow>& pending_flow();

// The paths to open of the links, in order: each link is first offered to the pending flow (one
// that takes it is forgotten and the link is used no further), then a file link gives its path.
std::vector<std::filesystem::path> collect_opened_urls(const std::vector<std::string>& urls);

// The new message for the files: no recipients, one attachment per path in order, each named
// after its file, sized from it (0 when that cannot be read), added from the start, not inline.
std::shared_ptr<VLMComposerInfoBag> composer_bag(const std::vector<std::filesystem::path>& paths);

}  // namespace VLMOpenedItems

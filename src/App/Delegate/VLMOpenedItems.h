// What Nova does with the files and links it is opened with (from the file manager, or handed
// over by a second launch): file links count as files; any other link is dropped. Files become
// the attachments of one new message. No sign-in waits for a link here: the sign-in window and
// the browser sign-in's loopback listener both take their redirect themselves.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VLMOpenedItems {

// The paths of the file links, in order.
std::vector<std::filesystem::path> collect_opened_urls(const std::vector<std::string>& urls);

// The new message for the files: no recipients, one attachment per path in order, each named
// after its file, sized from it (0 when that cannot be read), added from the start, not inline.
std::shared_ptr<VLMComposerInfoBag> composer_bag(const std::vector<std::filesystem::path>& paths);

}  // namespace VLMOpenedItems

// The refresh cycle's refresh as the screens are handed it: a request and the completion the
// cycle calls on the main queue when the refresh has ended, with its error if it failed.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"

#include <functional>
#include <memory>
#include <optional>

using VLMRefreshCompletion = std::function<void(std::optional<VLMError>)>;
using VLMRefreshRequest = std::function<void(std::shared_ptr<const VLMMultipleRefreshInfo>, VLMRefreshCompletion)>;

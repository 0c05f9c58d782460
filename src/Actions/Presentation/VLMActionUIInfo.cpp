/*
 * Gives look records their default image and colours, and passes requests for a type's look on to
 * the shared cache.
 */
#include "Actions/Presentation/VLMActionUIInfo.h"

#include "Actions/Presentation/VLMActionColors.h"
#include "Actions/Presentation/VLMActionLooks.h"

#include <utility>

namespace {

// The resource's default image, loaded once.
std::shared_ptr<const VLMImage> default_image() {
  // A null from a failed load is kept as well, so later default records have no image either and
  // no second load is tried.
  static const std::shared_ptr<const VLMImage> unread = VLMActionLooks::resource_image("unread");
  return unread;
}

}  // namespace

VLMActionUIInfo::VLMActionUIInfo() : VLMActionUIInfo(default_image()) {}

VLMActionUIInfo::VLMActionUIInfo(std::shared_ptr<const VLMImage> default_image)
    : image(std::move(default_image)),
      swipe_color(vlm_action_color::light_gray()),
      swipe_text_color(vlm_action_color::white()) {}

std::shared_ptr<const VLMActionUIInfo> VLMActionUtility::ui_info(vlm_action_type type) {
  return VLMActionLooks::shared().ui_info(type);
}

/*
 * Builds the look record of an action type on first request and keeps it for later ones. ui_info
 * looks in looks_ under the type's text; on a miss, build reads the type's table row and fills a
 * record through the image source and the translator. Loaded images are kept apart from the
 * finished records, so records rebuilt after remove_all find them without asking the source again.
 */
#include "Actions/Presentation/VLMActionLooks.h"

#include "Actions/Presentation/VLMActionColors.h"
#include "Actions/Presentation/VLMActionKeys.h"
#include "Actions/Presentation/VLMActionLookTable.h"
#include "Core/Utilities/Color.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/UI/Resources.h"
#include "Core/Utilities/VLMLocalized.h"

#include <glib.h>

#include <span>
#include <utility>

namespace {

// No value for keep, which makes build leave the record's default swipe colour in place;
// hue_degrees is read only for the hue kind.
std::optional<Gdk::RGBA> swipe_color(const VLMActionPaint& paint) {
  using K = VLMActionPaint::Kind;
  switch (paint.kind) {
    case K::keep: return std::nullopt;
    case K::gray: return vlm_action_color::gray();
    case K::white: return vlm_action_color::white();
    case K::yellow: return vlm_action_color::yellow();
    case K::red: return vlm_action_color::red();
    case K::hue: return vlm_action_color::hue(paint.hue_degrees);
  }
  return std::nullopt;
}

}  // namespace

VLMActionLooks::VLMActionLooks(ImageSource images, Translator translate)
    : images_(std::move(images)), translate_(std::move(translate)) {}

VLMActionLooks& VLMActionLooks::shared() {
  // Never deleted, so threads that still run at program exit can go on using it.
  static VLMActionLooks* looks = new VLMActionLooks(resource_image, translate);
  return *looks;
}

VLMActionLooks::Image VLMActionLooks::resource_image(const std::string& name) {
  const auto data = nova::ui::image_data_named(name);
  if (!data) return nullptr;
  return VLMImage::decode(std::span<const std::uint8_t>(*data));
}

std::string VLMActionLooks::translate(const char* key) { return vlm_localized(key); }

std::shared_ptr<const VLMActionUIInfo> VLMActionLooks::ui_info(vlm_action_type type) {
  const std::string key(vlm_action_type_text(type));
  if (auto cached = looks_.object_for_key(key)) return *cached;
  std::shared_ptr<const VLMActionUIInfo> look = build(type);
  looks_.set_object(key, look);
  return look;
}

void VLMActionLooks::remove_all() { looks_.remove_all_objects(); }

VLMActionLooks::Image VLMActionLooks::image(const std::string& name) {
  std::lock_guard lock(images_mutex_);
  // A name that gave no image keeps its null entry, so the source is asked once per name even
  // after a failure.
  auto [entry, fresh] = loaded_images_.try_emplace(name);
  if (fresh && images_) entry->second = images_(name);
  return entry->second;
}

std::shared_ptr<const VLMActionUIInfo> VLMActionLooks::build(vlm_action_type type) {
  auto look = std::make_shared<VLMActionUIInfo>(image("unread"));
  look->action_type = type;
  const VLMActionLookRow* row = vlm_action_look_row(type);
  // A type without a row gets a plain record with the default title, colours and image, and
  // ui_info caches it like the others.
  if (!row) return look;
  look->name = translate_ ? translate_(row->title) : std::string(row->title);
  // A row without an image name keeps "unread"; a row whose named image fails to load replaces it
  // with null.
  if (row->image) {
    Image drawn = image(row->image);
    // A negative hue means no tint, while 0 is a real hue (red). The division brings degrees into
    // 0 to 1: 120 becomes 0.333, green.
    if (drawn && row->tint_hue >= 0) {
      drawn = VLMAttachmentUtility::tint_image(drawn, nova::Color::hsb(row->tint_hue / 360.0, 1.0, 1.0));
    }
    look->image = std::move(drawn);
  }
  if (auto color = swipe_color(row->swipe)) look->swipe_color = *color;
  look->destructive = row->destructive;
  look->key_equivalent = row->key;
  look->key_equivalent_modifier_mask = row->modifiers;
  look->accelerator = vlm_key_accelerator(row->key, row->modifiers);
  look->gmail1_key_equivalent = row->gmail1_key;
  return look;
}

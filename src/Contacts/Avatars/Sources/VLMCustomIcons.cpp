/*
 * Matches sender domains against an ordered list of fragment and image pairs, which the
 * constructor fills through the loader and lookups scan from the front. A mail is first reduced to
 * its domain and passed through the exclusions; what remains is searched. The installed loader
 * sits behind a mutex and is copied when the shared table is first built, so installing another
 * one later doesn't change that table.
 */
#include "Contacts/Avatars/Sources/VLMCustomIcons.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Logging/VLMLog.h"

#include <mutex>

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::mutex g_loader_mutex;
// Callers hold g_loader_mutex while they use the returned reference.
VLMCustomIcons::ImageLoader& installed_loader() {
  static VLMCustomIcons::ImageLoader loader;
  return loader;
}

}  // namespace

VLMCustomIcons::VLMCustomIcons(std::vector<Entry> entries, ImageLoader loader)
    : entries_(std::move(entries)), loader_(std::move(loader)) {
  load_icons();
}

std::shared_ptr<const VLMImage> VLMCustomIcons::icon_for_domain(const std::optional<std::string>& text) const {
  if (!text) return nullptr;
  for (const auto& [fragment, image] : custom_icons_) {
    // With the built-in list, "mail.ikea.com" contains ".ikea." and matches, while "ikea.com"
    // lacks the leading dot and doesn't.
    if (text->find(fragment) != std::string::npos) return image;
  }
  return nullptr;
}

void VLMCustomIcons::load_icons() {
  for (const Entry& entry : entries_) add_icon(entry.image_name, entry.fragment);
}

void VLMCustomIcons::add_icon(const std::string& image_name, const std::string& fragment) {
  std::shared_ptr<const VLMImage> image = loader_ ? loader_(image_name) : nullptr;
  if (!image) {
    log_warn("missing image for " + image_name);
    return;
  }
  // Only fragments must be unique: "facebook" may serve both "facebook." and "facebookmail.", but
  // a second entry for "facebook." is dropped and the first image stays.
  for (const auto& entry : custom_icons_) {
    if (entry.first == fragment) {
      log_warn("image already present for " + fragment);
      return;
    }
  }
  custom_icons_.emplace_back(fragment, std::move(image));
}

std::optional<VLMStorageIconDomain> VLMCustomIcons::domain_icon_for_mail(const std::string& mail) const {
  std::optional<std::string> domain = VLMIconManager::mail_domain(mail);
  if (!domain) return std::nullopt;
  const std::string low = vlm_lower_case(*domain);
  if (ends_with(low, provider_corporate_domain) && mail.find(provider_no_reply_address) == std::string::npos) {
    return std::nullopt;
  }
  // "gmail.com" is itself a built-in fragment, so this exclusion has to come before the lookup.
  if (ends_with(low, provider_mail_domain)) return std::nullopt;
  // "amazon.co.uk" would otherwise match the fragment "amazon.".
  if (ends_with(low, ".co.uk") || ends_with(low, ".com.au")) return std::nullopt;
  std::shared_ptr<const VLMImage> image = icon_for_domain(*domain);
  if (!image) return std::nullopt;
  return VLMStorageIconDomain{*domain, std::move(image)};
}

std::optional<VLMStorageIconDomain> VLMCustomIcons::icon_for_mail(const std::string& mail) {
  return shared()->domain_icon_for_mail(mail);
}

std::shared_ptr<const VLMCustomIcons> VLMCustomIcons::shared() {
  static const std::shared_ptr<const VLMCustomIcons> table = [] {
    ImageLoader loader;
    {
      // The lock covers just the copy, so the images are loaded without holding the mutex.
      std::lock_guard lock(g_loader_mutex);
      loader = installed_loader();
    }
    return std::make_shared<const VLMCustomIcons>(builtin_entries(), std::move(loader));
  }();
  return table;
}

void VLMCustomIcons::set_image_loader(ImageLoader loader) {
  std::lock_guard lock(g_loader_mutex);
  installed_loader() = std::move(loader);
}

/*
 * Keeps settings in a dictionary and pushes each change through two serial queues. set_value hops
 * to `queue`, where store_value updates the dictionary and hands over to `queue_save`; there
 * notify_change informs observers and calls save, which goes back to `queue` briefly for a copy.
 * Blocking waits therefore run from `queue_save` to `queue`; a wait in the other direction could
 * deadlock.
 */
#include "Core/Preferences/VLMPreferenceData.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPropertyList.h"
#include "Platform/Dispatch/NotificationCenter.h"

#include <glib.h>

#include <filesystem>

namespace {

constexpr const char* file_name = "preference.plist";

}  // namespace

VLMPreferenceData& VLMPreferenceData::shared() {
  static VLMPreferenceData* store = new VLMPreferenceData();  // lives until the process ends
  return *store;
}

VLMPreferenceData::VLMPreferenceData()
    : queue(nova::DispatchQueue::serial("preference")),
      queue_save(nova::DispatchQueue::serial("preference_save")),
      queue_noty(nova::DispatchQueue::serial("noty")) {}

// Queued blocks capture a bare `this`, so they must drain before the members go away.
VLMPreferenceData::~VLMPreferenceData() { wait_until_idle(); }

void VLMPreferenceData::load(const std::optional<std::string>& folder) {
  if (!folder) {
    log_warn("preference missing path");
    return;
  }
  path_ = (std::filesystem::path(*folder) / file_name).string();
  read_file();
}

void VLMPreferenceData::read_file() {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!path_.empty() && g_file_get_contents(path_.c_str(), &contents, &length, nullptr)) {
    if (auto entries = vlm_plist_dictionary(std::string_view(contents, length))) {
      // Entries from the file replace values already present, whereas the defaults registered
      // afterwards fill only the gaps.
      for (auto& [key, value] : *entries) dictionary_.insert_or_assign(key, std::move(value));
    }
    // The parser reads through a view into this buffer, so it is freed only after the entries have
    // been taken over.
    g_free(contents);
  }
  register_defaults();
}

void VLMPreferenceData::register_defaults() {
  for (const auto& [key, value] : vlm_pref::defaults()) set_default(key, value);
}

void VLMPreferenceData::set_default(const std::string& key, VLMPreferenceValue value) {
  // Touches the dictionary directly on the calling thread, not through `queue`.
  dictionary_.try_emplace(key, std::move(value));
}

void VLMPreferenceData::set_value(const std::string& key, VLMPreferenceValue value) {
  if (key.empty()) {
    log_warn("preference set void");
    return;
  }
  queue->async([this, key, value = std::move(value)]() mutable { store_value(key, std::move(value)); });
}

void VLMPreferenceData::store_value(const std::string& key, VLMPreferenceValue value) {
  dictionary_.insert_or_assign(key, value);
  // The block carries its own copy of the value, so after quick changes to 1 and then 2 observers
  // are told 1 and then 2, even though the first save may already write 2.
  queue_save->async([this, key, value = std::move(value)] { notify_change(key, value); });
}

void VLMPreferenceData::notify_change(const std::string& key, const VLMPreferenceValue& value) {
  nova::NotificationCenter::default_center().post(key, {{vlm_pref::info_key, vlm_preference_any(value)}}, this);
  save();
}

std::optional<VLMPreferenceValue> VLMPreferenceData::get_value(const std::string& key) {
  std::optional<VLMPreferenceValue> value;
  // Must not be reached from a block running on `queue`, which would then wait for itself.
  queue->sync([&] {
    auto found = dictionary_.find(key);
    if (found != dictionary_.end()) value = found->second;
  });
  return value;
}

void VLMPreferenceData::save() {
  VLMPreferenceDictionary copy;
  // Only the copy is made on `queue`; building the XML and writing the file do not hold up
  // readers.
  queue->sync([&] { copy = dictionary_; });
  const std::string xml = vlm_plist_xml(copy);

  GError* error = nullptr;
  // Written to a temporary file in the same folder, flushed, then renamed over the old one.
  if (path_.empty()) {
    log_error("save pref the preference file has no path");
    return;
  }
  if (!g_file_set_contents_full(path_.c_str(), xml.data(), static_cast<gssize>(xml.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
    log_error(std::string("save pref ") + (error ? error->message : "cannot write the file"));
    g_clear_error(&error);
  }
}

void VLMPreferenceData::post_notification(const std::string& name) {
  queue_noty->async([this, name] { nova::NotificationCenter::default_center().post(name, {}, this); });
}

void VLMPreferenceData::wait_until_idle() {
  // The order matters: blocks on `queue` add work to `queue_save`, and observers running there may
  // call post_notification, which adds to `queue_noty`. Draining in another order could miss that
  // work.
  queue->sync([] {});       // every queued change is stored and its announcement queued
  queue_save->sync([] {});  // every announcement made and saved
  queue_noty->sync([] {});
}

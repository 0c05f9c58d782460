/*
 * Answers avatar requests from memory or by a queued lookup, and turns an unsatisfied lookup into
 * a background fetch. A request passes the active flag, then gir_cache, then failed_cache, and
 * only then reaches get_icon_queue; lookup_ended sorts the answer into one of the caches and may
 * call fetch_icon. A fetch that saved a picture removes the cached answers, so the next request
 * reads the new file. The folder paths are shared between threads under paths_mutex_, and activate
 * or a finished reset must fill them before active is set.
 */
#include "Contacts/Avatars/VLMIconManager.h"

#include "Contacts/Avatars/Sources/VLMIconSources.h"
#include "Contacts/Avatars/VLMIconFetchOperation.h"
#include "Contacts/Avatars/VLMIconGetOperation.h"
#include "Contacts/Avatars/VLMResetIconDataOperation.h"
#include "Contacts/Avatars/VLMSaveIcon.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/NotificationCenter.h"

#include <system_error>

VLMIconManager& VLMIconManager::shared() {
  static VLMIconManager manager;
  return manager;
}

VLMIconManager::VLMIconManager() : sources(std::make_shared<VLMIconSources>()) {}

VLMIconManager::~VLMIconManager() {
  // The queued blocks hold a bare pointer to this manager, so they must finish while its members
  // still exist. Lookups are waited for first because their end can still add work to
  // fetch_icon_queue.
  get_icon_queue.wait_until_all_operations_are_finished();
  fetch_icon_queue.wait_until_all_operations_are_finished();
  reset_icon_queue.wait_until_all_operations_are_finished();
}

// Hands out a copy, so a caller works on one consistent set of folders without holding the lock.
VLMIconManager::Paths VLMIconManager::paths() const {
  std::lock_guard lock(paths_mutex_);
  return paths_;
}

std::filesystem::path VLMIconManager::icon_path() const { return paths().icon; }
std::filesystem::path VLMIconManager::contacts_path() const { return paths().contacts; }
std::filesystem::path VLMIconManager::gravatar_path() const { return paths().gravatar; }
std::filesystem::path VLMIconManager::gmail_path() const { return paths().gmail; }
std::filesystem::path VLMIconManager::storage_path() const { return paths().storage; }
std::filesystem::path VLMIconManager::person_path() const { return paths().person; }

void VLMIconManager::setup_paths() {
  // Read before the loop takes paths_mutex_: icon_path() locks the same mutex, which cannot be
  // locked twice by one thread.
  const std::filesystem::path base = icon_path();
  const std::pair<const char*, std::filesystem::path Paths::*> folders[] = {
      {"Contact", &Paths::contacts}, {"Gravatar", &Paths::gravatar}, {"Gmail", &Paths::gmail},
      {"Storage", &Paths::storage},  {"Person", &Paths::person},
  };
  for (const auto& [name, field] : folders) {
    const std::filesystem::path folder = base / name;
    {
      std::lock_guard lock(paths_mutex_);
      // The path is recorded before the folder is created, so a folder that fails to be created
      // still has its path set, while the ones after it keep their former value.
      paths_.*field = folder;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      log_error("cannot create path " + error.message() + ": " + folder.string());
      return;
    }
  }
  // Reached only when all five folders exist; until then the initials module keeps the path it
  // had.
  person_module->set_path(person_path());
}

std::optional<VLMError> VLMIconManager::activate(const std::optional<std::filesystem::path>& icon_folder) {
  if (!icon_folder || icon_folder->empty()) return VLMError(icon_error::missing_path);
  {
    std::lock_guard lock(paths_mutex_);
    paths_.icon = *icon_folder;
  }
  // setup_paths reads icon_path, so the folder must be stored and the lock released before this
  // call.
  setup_paths();
  // Set last, so that no lookup starts with empty paths. A folder that could not be created is
  // only logged and does not stop activation.
  active = true;
  return std::nullopt;
}

namespace {

// True for a mail that normalising would leave as it is, in the common case of ASCII text, so
// that a cache answer needs no copy of it.
bool is_normalised_ascii(const std::string& mail) {
  // A blank at either end needs trimming, so the answer is false; an empty mail has nothing to
  // normalise and counts as normalised.
  if (mail.empty() || mail.front() == ' ' || mail.front() == '\t' || mail.back() == ' ' || mail.back() == '\t') {
    return mail.empty();
  }
  for (char c : mail) {
    // Bytes from 0x80 up belong to non-ASCII text, whose lower case this loop cannot judge; they
    // go the slow way through vlm_normalised_mail.
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

// Only an answer for the mail exactly as the caller passed it, with a picture, is handed over.
void hand_over(const std::string& mail, VLMGetIconResultPtr result, const VLMIconManager::IconCompletion& completion) {
  // A caller may pass no completion; the lookup, its caching and a fetch still take place.
  if (!completion) return;
  completion(result && result->ir_mail == mail && result->ir_image ? std::move(result) : nullptr);
}

}  // namespace

void VLMIconManager::get_icon(const std::string& mail, const std::string& user_name, bool bw, bool fetch,
                              IconCompletion completion) {
  std::optional<std::string> normalised;
  if (!is_normalised_ascii(mail)) normalised = vlm_normalised_mail(mail);
  const std::string& m = normalised ? *normalised : mail;
  if (!active) {
    // This result has no image, so hand_over passes null to the completion.
    auto none = std::make_shared<VLMGetIconResult>();
    none->ir_mail = m;
    hand_over(mail, std::move(none), completion);
    return;
  }
  if (std::optional<VLMGetIconResultPtr> cached = gir_cache.object_for_key(m)) {
    hand_over(mail, std::move(*cached), completion);
    return;
  }
  // A hit here ends the request without a new fetch, even when fetch is true. That keeps a mail
  // without a picture from being fetched again each time its row is shown.
  if (std::optional<VLMGetIconResultPtr> cached = failed_cache.object_for_key(m)) {
    hand_over(mail, std::move(*cached), completion);
    return;
  }

  // One copy for both folders below, so that they come from the same moment.
  const Paths folders = paths();
  auto info = std::make_shared<VLMGetIconInfo>();
  info->mail = m;
  info->user_name = vlm_normalised_mail(user_name);
  info->icon_size = icon_size;
  info->icon_path = folders.icon;
  info->icon_extension = icon_extension;
  info->person_module = person_module;
  info->gmail_path = folders.gmail;
  info->bw = bw;
  auto lookup = std::make_shared<VLMIconGetOperation>();
  lookup->icon_info = info;
  lookup->set_queue_priority(nova::QueuePriority::very_low);
  IconCompletion handed = [mail, completion = std::move(completion)](VLMGetIconResultPtr result) {
    hand_over(mail, std::move(result), completion);
  };
  // m is a reference to a local or to the caller's string, but the capture stores a copy of the
  // text, which the block needs after get_icon has returned.
  lookup->set_complete_block([this, fetch, m, handed = std::move(handed)](VLMBaseOperation& op) {
    if (std::optional<VLMError> error = op.error()) {
      log_error("get_icon " + error->text());
      // A failed lookup goes into neither cache, so the next request for the mail tries again.
      auto failed = std::make_shared<VLMGetIconResult>();
      failed->ir_mail = m;
      failed->ir_error = error;
      handed(failed);
      return;
    }
    lookup_ended(op, fetch, handed);
  });
  get_icon_queue.add_operation(lookup);
}

void VLMIconManager::lookup_ended(const VLMBaseOperation& lookup, bool fetch, const IconCompletion& handed) {
  VLMGetIconResultPtr result = lookup.result().as<VLMGetIconResultPtr>().value_or(nullptr);
  if (!result) {
    handed(nullptr);
    return;
  }
  if (!result->ir_person && result->ir_image) {
    gir_cache.set_object(result->ir_mail, result);
  } else if (fetch) {
    // Stored before the fetch starts, because the end of the fetch removes this entry; in the
    // other order a quick fetch could leave the outdated answer in the cache. Without fetch
    // nothing is stored, so a later request that allows a fetch can still start one.
    failed_cache.set_object(result->ir_mail, result);
    fetch_icon(result->ir_mail);
  }
  handed(result);
}

void VLMIconManager::fetch_icon(const std::string& mail) {
  const std::string key = vlm_lower_case(mail);
  // Looking and marking happen under one lock, so two callers cannot both start a fetch.
  {
    std::lock_guard lock(fetch_check_mutex_);
    if (fetch_check.object_for_key(key)) return;
    // Only the presence of the key counts; the empty text stored with it is not used.
    fetch_check.set_object(key, std::string());
  }

  const Paths folders = paths();
  auto op = std::make_shared<VLMIconFetchOperation>();
  op->icon_path = folders.icon;
  op->icon_size = icon_size;
  op->icon_extension = icon_extension;
  op->force_mail = mail;
  op->sources = sources;
  op->set_complete_block([this, key](VLMBaseOperation& fetch) {
    if (std::optional<VLMError> error = fetch.error()) {
      log_error("fetch_table_icon " + error->text());
    } else if (std::optional<VLMSaveIconData> saved = fetch.result().as<VLMSaveIconData>(); saved && saved->saved) {
      // Both caches are cleared before the notification, so a listener that asks again at once
      // gets a new lookup and not the old answer.
      gir_cache.remove_object_for_key(saved->mail);
      failed_cache.remove_object_for_key(saved->mail);
      post_icon_downloaded(saved->mail);
    }
    // Runs after success and failure alike; an entry left behind would block later fetches of this
    // mail.
    fetch_check.remove_object_for_key(key);
  });
  fetch_icon_queue.add_operation(op);
}

void VLMIconManager::post_icon_downloaded(const std::string& mail) {
  nova::NotificationCenter& center = notification_center ? *notification_center : nova::NotificationCenter::default_center();
  center.post(icon_downloaded_noty, {{"mail", mail}}, this);
}

void VLMIconManager::reset_icons(ResetCompletion completion) {
  // Cleared before the operation is queued, so that new requests do not look into a folder that is
  // being removed.
  active = false;
  auto op = std::make_shared<VLMResetIconDataOperation>();
  op->icon_path = icon_path();
  if (op->icon_path->empty()) op->icon_path.reset();
  op->set_complete_block([this, completion = std::move(completion)](VLMBaseOperation& reset) {
    // The order matters: old answers go first, then the folders come back, and only then are
    // lookups allowed. The completion runs last, so it can already ask for avatars.
    failed_cache.remove_all_objects();
    gir_cache.remove_all_objects();
    setup_paths();
    active = true;
    if (completion) completion(reset.error());
  });
  reset_icon_queue.add_operation(op);
}

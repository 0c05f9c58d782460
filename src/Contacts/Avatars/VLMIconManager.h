// The avatar manager: the single entry through which list rows and the viewer ask for a sender's
// picture. A lookup is answered from two memory caches (real avatars, and the answers of mails
// whose fetch was started), else by a lookup operation on get_icon_queue; an answer that is no
// real avatar, asked with `fetch`, starts one fetch per mail on fetch_icon_queue, and a fetch
// that saved a picture clears the mail from both caches and posts "icon_downloaded_noty"
// {"mail": mail} from the thread that finished it. reset_icons runs on reset_icon_queue. Each
// queue runs one operation at a time. Inactive until activate() (the start-up step) and during
// a reset: then every lookup answers nothing at once.
//
// The static side: the names of the files in the icon folder and the two mail-domain functions
// every avatar step shares.
//
// Icon folder layout (each subfolder named by a source's raw value, plus "Person"):
//   Contact/<name>.png          one file per mail
//   Gravatar/<name>.png         one file per mail
//   Gmail/<account>/<name>.png  one folder per account, one file per mail
//   Storage/<name>.png          one file per domain
//   Person/<name>.png           the initials avatars (VLMPersonModuleIcon)
// A name is the lower-case hexadecimal SHA-256 of its mail, domain or key (never the text from
// mail itself, which could climb out of the folder or pass the file-name limit), followed by
// "_bw" for the monochrome variant, then "." and the extension.
#pragma once

#include "Contacts/Avatars/VLMGetIconInfo.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/Avatars/VLMIconSourceFactory.h"
#include "Contacts/Avatars/VLMPersonModuleIcon.h"
#include "Core/Caches/VLMCache.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nova {
class NotificationCenter;
}

class VLMIconManager {
 public:
  // The answer of a lookup: a result with an image, or nothing.
  using IconCompletion = std::function<void(VLMGetIconResultPtr)>;
  using ResetCompletion = std::function<void(std::optional<VLMError>)>;

  static constexpr const char* icon_downloaded_noty = "icon_downloaded_noty";
  static constexpr std::size_t cache_count_limit = 200;

  // The process's manager, made inactive on first use.
  static VLMIconManager& shared();
  VLMIconManager();
  virtual ~VLMIconManager();
  VLMIconManager(const VLMIconManager&) = delete;
  VLMIconManager& operator=(const VLMIconManager&) = delete;

  const double icon_size = 32.0;
  const std::string icon_extension = "png";
  // The folders; empty until activation (setup_paths fills them).
  std::filesystem::path icon_path() const;
  std::filesystem::path contacts_path() const;
  std::filesystem::path gravatar_path() const;
  std::filesystem::path gmail_path() const;
  std::filesystem::path storage_path() const;
  std::filesystem::path person_path() const;

  const std::shared_ptr<VLMPersonModuleIcon> person_module = std::make_shared<VLMPersonModuleIcon>();
  VLMCache<std::string, VLMGetIconResultPtr> gir_cache{cache_count_limit};
  VLMCache<std::string, VLMGetIconResultPtr> failed_cache{cache_count_limit};
  std::atomic<bool> active{false};
  nova::OperationQueue fetch_icon_queue{"fetch_icon_queue", 1};
  nova::OperationQueue reset_icon_queue{"reset_icon_queue", 1};
  nova::OperationQueue get_icon_queue{"get_icon_queue", 1};
  // Lower-cased mails whose fetch is in flight (no limit: an entry must not be dropped early).
  VLMCache<std::string, std::string> fetch_check{0};

  // What fetches ask (the four real sources unless replaced before activation) and where the
  // notification goes (the default centre unless replaced).
  std::shared_ptr<const VLMIconSourceFactory> sources;
  nova::NotificationCenter* notification_center = nullptr;

  // ---- Overridable operations, in slot order --------------------------------------------------
  // Records and creates "Contact", "Gravatar", "Gmail", "Storage", "Person" below icon_path; the
  // first that cannot be created ends the step ("cannot create path " and the error).
  virtual void setup_paths();
  // Starts the fetch of one mail unless one is in flight.
  virtual void fetch_icon(const std::string& mail);
  // Posts icon_downloaded_noty with this manager as object and {"mail": mail}.
  virtual void post_icon_downloaded(const std::string& mail);
  // Removes the icon folder and every avatar record, then empties the caches, recreates the
  // folders and reactivates, whatever the outcome; the completion gets the operation's error.
  virtual void reset_icons(ResetCompletion completion);

  // The avatar of a mail. Returns at once; the completion runs once: at once (on this thread)
  // for a cache answer and while inactive, else on the lookup's thread. It gets a result only
  // when its ir_mail equals `mail` as passed and it has an image.
  void get_icon(const std::string& mail, const std::string& user_name, bool bw, bool fetch, IconCompletion completion);

  // The start-up step: icon_path = the folder, setup_paths, active. Fails with
  // icon_error.missing_path without a folder (the manager stays inactive).
  std::optional<VLMError> activate(const std::optional<std::filesystem::path>& icon_folder);

  // The file of an outcome: icon_path / raw value of its source [/ account folder for a Gmail
  // outcome with gmail_mail] / name (the domain for a storage outcome that has one, else the
  // mail). Nothing for an outcome without mail.
  static std::optional<std::filesystem::path> icon_file_path(const std::filesystem::path& icon_path,
                                                             std::string_view extension, const VLMIconFetch& fetch,
                                                             bool bw);
  // The file-name stem of a mail, domain or key: its SHA-256 in hexadecimal, "_bw" when asked.
  static std::string file_stem(std::string_view text, bool bw);
  // The folder of an account below the Gmail folder.
  static std::string account_folder_name(std::string_view account_mail);

  // The text after the at sign when the mail has exactly one; else nothing.
  static std::optional<std::string> mail_domain(std::string_view mail);
  // The last two labels of the mail's domain when it has three or more; else nothing.
  static std::optional<std::string> parent_domain(std::string_view mail);

 private:
  struct Paths {
    std::filesystem::path icon, contacts, gravatar, gmail, storage, person;
  };
  Paths paths() const;
  void lookup_ended(const VLMBaseOperation& lookup, bool fetch, const IconCompletion& handed);

  std::mutex fetch_check_mutex_;
  mutable std::mutex paths_mutex_;
  Paths paths_;
};

// The user's settings: one flat dictionary from keys ("pref_…") to values, kept in memory,
// saved whole to "preference.plist" after every change, and announced by one notification per
// change.
//
// - load (once, at start-up, before any other thread uses the store) reads the file and
//   registers the defaults for absent keys; nothing is written until the first change.
// - After loading, the dictionary lives on the serial queue "preference": get_value reads it
//   synchronously there, set_value changes it asynchronously there.
// - Each change then runs on the serial queue "preference_save": first the default notification
//   centre posts a notification named after the key, object this store, user information
//   {"pref_info": the new value as its plain type (int64_t, std::string, double, bool)}, and its
//   observers run right there, on that queue's thread (not the main thread); then the whole
//   dictionary is written (to a temporary file that replaces the old one, so a crash never
//   leaves it cut short).
// - post_notification posts a named notification (no user information) on the queue "noty".
#pragma once

#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Preferences/VLMPreferenceValue.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class VLMPreferenceData {
 public:
  // The one instance of the application, made on first use.
  static VLMPreferenceData& shared();
  // A store of its own (tests).
  VLMPreferenceData();
  // Waits until every queued change has been announced and saved.
  virtual ~VLMPreferenceData();
  VLMPreferenceData(const VLMPreferenceData&) = delete;
  VLMPreferenceData& operator=(const VLMPreferenceData&) = delete;

  const std::shared_ptr<nova::DispatchQueue> queue;        // "preference": owner of the dictionary
  const std::shared_ptr<nova::DispatchQueue> queue_save;   // "preference_save": notifications, then the file
  const std::shared_ptr<nova::DispatchQueue> queue_noty;   // "noty": post_notification

  // The file's full path; empty until load is given a folder.
  const std::string& path() const { return path_; }

  // Sets the path to folder/"preference.plist" and reads the file. Without a folder logs the
  // warning "preference missing path" and leaves the store empty for the run.
  virtual void load(const std::optional<std::string>& folder);
  // Puts every entry of the file into the dictionary (a missing or unreadable file counts as
  // empty), then registers the defaults.
  virtual void read_file();
  virtual void register_defaults();
  // Stores the value only when the key has none; nothing is posted or saved.
  virtual void set_default(const std::string& key, VLMPreferenceValue value);

  // Stores, announces and saves; returns at once. An empty key logs "preference set void".
  virtual void set_value(const std::string& key, VLMPreferenceValue value);
  // The value under the key, or nothing. Waits behind the changes queued before it.
  virtual std::optional<VLMPreferenceValue> get_value(const std::string& key);
  // The integer or text under the key; absent when missing or of another kind.
  std::optional<int64_t> get_integer(const std::string& key) { return vlm_preference_integer(get_value(key)); }
  std::optional<std::string> get_text(const std::string& key) { return vlm_preference_text(get_value(key)); }

  // Writes the whole dictionary to the file (on queue_save). A failure logs "save pref " with
  // the error; the dictionary keeps its values and the next save writes them.
  virtual void save();
  // Posts `name` (object this store, no user information) on queue_noty; returns at once.
  virtual void post_notification(const std::string& name);

  // The two queued steps of a change.
  void store_value(const std::string& key, VLMPreferenceValue value);
  void notify_change(const std::string& key, const VLMPreferenceValue& value);

  // Blocks until every change queued so far has been stored, announced and saved, and every
  // posted notification delivered (tests, quitting). Not from the store's own queues.
  void wait_until_idle();

 private:
  std::string path_;
  std::map<std::string, VLMPreferenceValue> dictionary_;  // on `queue` once loaded
};

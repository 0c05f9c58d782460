// The picture of the empty-inbox page. The pictures come with the program: the folder
// "InboxZeroImages" of its resource bundle (Resources/InboxZeroImages compiled in, so that a
// moved or installed program has them too), whose "index.txt" names one picture per day of the year: each line a file
// name that begins with its day written "%03d" (001 for January 1st, 000 for the 366th day of a
// leap year). A picture of the day is shown from the cache folder "InboxZeroImages" of the
// application's folder when it is there; otherwise a random picture of the resource folder.
//
// load_index and prepare_cache run once at launch, before any render (vlm_prepare_inbox_zero
// below); afterwards the state is only read, from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class VLMInboxZeroImageManager {
 public:
  // The day of the year today (1 for the first day) in the user's calendar.
  using Today = std::function<int()>;

  // The process's instance, over the pictures of the program's resource bundle.
  static VLMInboxZeroImageManager& shared();

  // A manager over the pictures of the resource bundle, or over the files of `resource_folder`;
  // `today` defaults to the local calendar's day of the year.
  static VLMInboxZeroImageManager bundled(Today today = {});
  explicit VLMInboxZeroImageManager(std::filesystem::path resource_folder, Today today = {});

  // Replaces the index with the lines of "index.txt" (blanks and tabs trimmed, empty lines left
  // out); a missing or unreadable file leaves the index as it was.
  void load_index();
  // Creates "<app_path>/InboxZeroImages" (with its parents) and remembers it; a failure logs
  // "create inbox zero path " with the error and leaves the cache unset. Nothing without an
  // app_path.
  void prepare_cache(const std::optional<std::string>& app_path);
  // The first index entry that begins with today's key (lower-cased), or nothing.
  std::optional<std::string> image_name_of_the_day() const;
  // The picture to show now (each call chooses again), or nothing when the resource folder has
  // no picture: a file path, or for a picture of the bundle its "resource:///" location.
  std::optional<std::string> current_image() const;

  const std::optional<std::string>& image_cache_path() const { return image_cache_path_; }
  const std::vector<std::string>& image_cache_index() const { return image_cache_index_; }

  // The local calendar's day of the year today.
  static int local_day_of_year();

 private:
  struct BundleFolder {};
  VLMInboxZeroImageManager(BundleFolder, Today today);

  // The resource folder as GIO names it: a "file:///" or a "resource:///" location.
  std::string resource_folder_;
  Today today_;
  std::optional<std::string> image_cache_path_;
  std::vector<std::string> image_cache_index_;
};

// The launch step of the empty-inbox pictures: load_index, then prepare_cache with the
// configuration's app_path, on the shared manager. The boot's service-settings step calls it
// once on the main thread.
void vlm_prepare_inbox_zero();

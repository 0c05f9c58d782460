#include "Actions/Manager/VLMComposerLauncher.h"

#include <mutex>

namespace {

// One installed instance of a seam, behind a lock.
template <class Seam>
struct Installed {
  std::mutex mutex;
  std::shared_ptr<Seam> seam;

  static Installed& get() {
    static Installed installed;
    return installed;
  }
  static std::shared_ptr<Seam> read() {
    std::lock_guard lock(get().mutex);
    return get().seam;
  }
  static void write(std::shared_ptr<Seam> seam) {
    std::lock_guard lock(get().mutex);
    get().seam = std::move(seam);
  }
};

}  // namespace

VLMComposerInfo VLMComposerInfo::init_custom(VLMShadowRef<VLMFolder> folder, const VLMComposerInfoBag& bag) {
  VLMComposerInfo info;
  info.selected_folder = folder;
  info.type = composer_type::custom;
  info.to = bag.to;
  info.cc = bag.cc;
  info.bcc = bag.bcc;
  info.attachments = bag.attachments;
  info.custom_html = bag.text;
  info.custom_subject = bag.subject;
  return info;
}

std::shared_ptr<VLMComposerLauncher> VLMComposerLauncher::shared() { return Installed<VLMComposerLauncher>::read(); }
void VLMComposerLauncher::install(std::shared_ptr<VLMComposerLauncher> launcher) {
  Installed<VLMComposerLauncher>::write(std::move(launcher));
}
std::shared_ptr<VLMAttachmentFetcher> VLMAttachmentFetcher::shared() { return Installed<VLMAttachmentFetcher>::read(); }
void VLMAttachmentFetcher::install(std::shared_ptr<VLMAttachmentFetcher> fetcher) {
  Installed<VLMAttachmentFetcher>::write(std::move(fetcher));
}

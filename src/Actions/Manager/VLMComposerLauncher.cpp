/*
 * Keeps one launcher and one attachment fetcher for the whole process, and turns a caller's bag
 * into the parameters of a custom composer. Each install replaces the instance in a locked slot,
 * and shared() returns a copy of the pointer: null before the first install, and still valid for
 * its holder after a later one.
 */
#include "Actions/Manager/VLMComposerLauncher.h"

#include <mutex>

namespace {

// One installed instance of a seam, behind a lock.
template <class Seam>
struct Installed {
  std::mutex mutex;
  std::shared_ptr<Seam> seam;

  static Installed& get() {
    // One slot per seam type, built on first use, so installing does not depend on the order of
    // static initialisation.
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
  // Joins both forms of recipients without removing duplicates: one composer value and two plain
  // mails give three addresses, the composer value first.
  const auto addresses = [](const std::vector<VLMComposerAddress>& given, const std::vector<std::string>& mails) {
    std::vector<VLMComposerAddress> all = given;
    for (const std::string& mail : mails) all.emplace_back(mail);
    return all;
  };
  info.to = addresses(bag.ci_to, bag.to);
  info.cc = addresses(bag.ci_cc, bag.cc);
  info.bcc = addresses(bag.ci_bcc, bag.bcc);
  info.attachments = bag.ci_attachments;
  for (const std::string& path : bag.attachments)
    info.attachments.push_back(VLMComposerAttachment::init_with_url(path, false, true));
  // The fallback depends on presence, not content: a custom_html that is set but empty still wins
  // over text. The subject follows the same rule.
  info.custom_html = bag.custom_html ? bag.custom_html : bag.text;
  info.custom_subject = bag.custom_subject ? bag.custom_subject : bag.subject;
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

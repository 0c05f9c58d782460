// The built-in sender-domain icons: a table from domain fragments to images, in the order the
// entries were added; a domain gets the image of the first fragment it contains (a
// case-sensitive substring test). The process's table (shared) is built once, on first use,
// from builtin_entries() with the images the installed loader gives, and only read afterwards.
#pragma once

#include "Contacts/Avatars/Sources/VLMStorageIconDomain.h"
#include "Core/Caches/VLMImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VLMCustomIcons {
 public:
  struct Entry {
    std::string image_name;
    std::string fragment;
  };
  // The image of a name; null when there is none.
  using ImageLoader = std::function<std::shared_ptr<const VLMImage>(const std::string& image_name)>;

  // A table of these entries (load_icons runs at once).
  VLMCustomIcons(std::vector<Entry> entries, ImageLoader loader);

  // The image of the first fragment that occurs in the text; none without text.
  std::shared_ptr<const VLMImage> icon_for_domain(const std::optional<std::string>& text) const;
  // Adds every entry, in order.
  void load_icons();
  // A missing image logs "missing image for <name>", a fragment already present "image already
  // present for <fragment>"; neither adds an entry.
  void add_icon(const std::string& image_name, const std::string& fragment);

  // The built-in icon of a mail's domain in this table: none for a mail without one domain, for
  // the provider's corporate domain (but its no-reply sender), its consumer mail domain, and
  // the commercial domains of the United Kingdom and Australia; recorded under the whole domain.
  std::optional<VLMStorageIconDomain> domain_icon_for_mail(const std::string& mail) const;
  // The same with the process's table.
  static std::optional<VLMStorageIconDomain> icon_for_mail(const std::string& mail);

  std::size_t size() const { return custom_icons_.size(); }

  // The process's table.
  static std::shared_ptr<const VLMCustomIcons> shared();
  // Where the process's table takes its images from (start-up sets it before the first lookup;
  // without one every image is missing).
  static void set_image_loader(ImageLoader loader);
  // The built-in list: 37 fragments, 32 images (Resources/Images/Domains/<image name>.png).
  static const std::vector<Entry>& builtin_entries();

  static constexpr const char* provider_corporate_domain = "google.com";
  static constexpr const char* provider_mail_domain = "gmail.com";
  static constexpr const char* provider_no_reply_address = "no-reply@accounts.google.com";

 private:
  std::vector<Entry> entries_;
  ImageLoader loader_;
  std::vector<std::pair<std::string, std::shared_ptr<const VLMImage>>> custom_icons_;
};

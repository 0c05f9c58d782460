// An address book kept as a folder of vCard files, one card per file, as the desktop's contact
// tools keep them. Reading needs the folder to exist and to be readable: the files ending in
// ".vcf" (not hidden ones) are read in name order, and a file that cannot be read is passed
// over. Adding creates the folder (mode 0700, with missing parents) when it is absent and
// writes one new file named by a fresh UUID, atomically (a temporary file renamed into place),
// owner-only. A person's identifier is the card's UID, else its file name. Cards are read and
// written with libebook-contacts' EVCard, which escapes and unescapes the values.
#pragma once

#include "Platform/System/AddressBook/AddressBook.h"

#include <filesystem>

namespace nova {

class VCardFolderAddressBook : public AddressBook {
 public:
  explicit VCardFolderAddressBook(std::filesystem::path folder);

  // Authorised when the folder is a folder we may list and read.
  AddressBookAccess access_status() const override;
  void enumerate_persons(const std::function<void(const AddressBookPerson&)>& visit) const override;
  // A card's PHOTO is its picture: inline (base64, vCard 2.1 and 3.0) or a data URI (vCard
  // 4.0); a link to anything else is not followed. vCard files have no thumbnails.
  std::vector<AddressBookPicturePerson> persons_matching_email(const std::string& email) const override;
  // The new card holds the UID (the file's UUID), the family name as N (no other name parts)
  // and as FN, and one EMAIL. Returns the UID.
  std::string add_person(const std::string& family_name, const std::string& email) override;
  std::string location() const override { return folder_.string(); }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace nova

/*
 * Picks the backend anew on each call and remembers nothing here, so a changed setting takes
 * effect the next time a book is asked for.
 */
#include "Platform/System/AddressBook/AddressBook.h"

#include "Platform/System/AddressBook/EdsAddressBook.h"
#include "Platform/System/AddressBook/VCardFolderAddressBook.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/System/XdgFolders.h"

namespace nova {

std::filesystem::path default_address_book_folder() { return xdg::data_home() / "contacts"; }

std::shared_ptr<AddressBook> address_book(const UserDefaults& defaults) {
  std::optional<std::string> folder = defaults.string_for_key(address_book_folder_key);
  // An empty setting counts as none and falls through to the desktop's book.
  if (folder && !folder->empty()) return std::make_shared<VCardFolderAddressBook>(*folder);
  if (std::shared_ptr<EdsAddressBook> desktop = EdsAddressBook::on_session_bus()) return desktop;
  return std::make_shared<VCardFolderAddressBook>(default_address_book_folder());
}

}  // namespace nova

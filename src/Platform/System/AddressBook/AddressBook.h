// The desktop's address book as Nova reads and extends it: whether it may be read, every person
// in it with their e-mail addresses, the persons with a given e-mail address and their
// pictures, and the adding of a person. Two backends: Evolution Data Server, the desktop's own
// contacts store (EdsAddressBook.h), and a folder of vCard files (VCardFolderAddressBook.h) for
// a machine without it or where a setting names a folder (address_book()).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nova {

class UserDefaults;

// Whether the address book may be read. There is no undecided state: a folder either can be
// read or cannot, a registry either answers or does not.
enum class AddressBookAccess { authorized, denied };

struct AddressBookPerson {
  std::string identifier;           // stable within the book
  std::string given_name;
  std::string family_name;
  std::vector<std::string> emails;  // as written, in the person's order
};

// A person found by e-mail address, with the bytes of their picture as the book keeps them (not
// decoded; either may be empty).
struct AddressBookPicturePerson {
  std::string identifier;
  std::string image_data;
  std::string thumbnail_data;  // a small copy of the picture, where the book keeps one
};

// Why the book could not be read or a person not be added; what() says it with the place.
class AddressBookError : public std::runtime_error {
 public:
  AddressBookError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  // An errno value when the system gave one, else 0.
  int code() const { return code_; }

 private:
  int code_;
};

class AddressBook {
 public:
  virtual ~AddressBook() = default;

  virtual AddressBookAccess access_status() const = 0;
  // Calls `visit` with each person in turn. Throws AddressBookError when the book cannot be read.
  virtual void enumerate_persons(const std::function<void(const AddressBookPerson&)>& visit) const = 0;
  // The persons with an e-mail address equal to `email` (white space trimmed, letter case
  // ignored), in the book's order, with their pictures. Throws AddressBookError when the book
  // cannot be read.
  virtual std::vector<AddressBookPicturePerson> persons_matching_email(const std::string& email) const = 0;
  // Adds a person with that family name (no given name) and one e-mail address and returns the
  // new person's identifier. Throws AddressBookError when it cannot be stored.
  virtual std::string add_person(const std::string& family_name, const std::string& email) = 0;
  // Where the book lives, for messages.
  virtual std::string location() const = 0;
};

// The user-defaults key naming the vCard folder, and the folder used without one.
inline constexpr const char* address_book_folder_key = "address_book_folder";
std::filesystem::path default_address_book_folder();  // $XDG_DATA_HOME/contacts

// The address book the settings in `defaults` name: the vCard folder of address_book_folder_key
// when set; else Evolution Data Server when its registry is on the session bus; else the default
// vCard folder (which, when missing, is a book that may not be read).
std::shared_ptr<AddressBook> address_book(const UserDefaults& defaults);

}  // namespace nova

// The desktop's address book as Evolution Data Server keeps it (the store behind GNOME Contacts
// and Evolution), reached through libebook: its source registry on the session bus and one
// EBookClient per enabled address-book source. Every call is synchronous and meant for a worker
// thread, never the GTK main thread; each one gives up after its time limit (the registry and the
// book's factory are other processes and may hang), failing with ETIMEDOUT.
//
// Reading covers every enabled address-book source, in the registry's order. A person's
// identifier is the contact's UID. Adding puts the person into the default address book.
#pragma once

#include "Platform/System/AddressBook/AddressBook.h"

#include <chrono>
#include <memory>

namespace nova {

class EdsAddressBook : public AddressBook {
 public:
  struct Limits {
    std::chrono::milliseconds connect{10'000};  // the registry, and opening one book
    std::chrono::milliseconds read{30'000};     // one query or one addition
  };

  // The book over the registry of the session bus, or nothing when no session bus is set up or
  // no registry runs on it or can be started there. The registry and the opened books are kept
  // for the process: later calls share them, each book with its own limits.
  static std::shared_ptr<EdsAddressBook> on_session_bus(Limits limits);
  static std::shared_ptr<EdsAddressBook> on_session_bus() { return on_session_bus(Limits{}); }

  ~EdsAddressBook() override;

  // Authorised: the registry answered when the book was made.
  AddressBookAccess access_status() const override;
  // A book that cannot be read is passed over (the others are still read), and its failure
  // thrown once every book has been read.
  void enumerate_persons(const std::function<void(const AddressBookPerson&)>& visit) const override;
  // A contact's PHOTO is its picture, inlined or a link to a local file (the form the file
  // backend stores pictures in); links to anything else are not followed. No thumbnails. A book
  // that cannot be read is passed over; the failure is thrown only when no book could be read.
  std::vector<AddressBookPicturePerson> persons_matching_email(const std::string& email) const override;
  // The new contact has the family name as its name (no given name) and as its full name, and
  // one e-mail address. Returns its UID.
  std::string add_person(const std::string& family_name, const std::string& email) override;
  std::string location() const override { return "Evolution Data Server"; }

  class Connection;

 private:
  EdsAddressBook(std::shared_ptr<Connection> connection, Limits limits);
  std::shared_ptr<Connection> connection_;
  Limits limits_;
};

}  // namespace nova

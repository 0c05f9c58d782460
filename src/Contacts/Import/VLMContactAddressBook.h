// The address book the contact operations read and extend: the one the user defaults name
// (Platform/System/AddressBook), and its failures as operation errors.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Platform/System/AddressBook/AddressBook.h"

#include <memory>
#include <string>

namespace nova {
class UserDefaults;
}

// From `defaults`, or the standard user defaults when not given.
std::shared_ptr<nova::AddressBook> vlm_contact_address_book(const nova::UserDefaults* defaults);
// Shows the person with that mail in the desktop's contacts application when the book in use is
// the desktop's own (Evolution Data Server) and the application is installed; false when it did
// not (the caller shows the person itself). May block while the book is first reached: call it
// off the main thread.
bool vlm_show_in_desktop_contacts(const nova::UserDefaults* defaults, const std::string& mail);
// A foreign error of the domain "address_book" with the failure's text.
VLMError vlm_address_book_error(const nova::AddressBookError& error);
// The error of a re-import that may not read the book: "address book not readable: " and its place.
VLMError vlm_address_book_not_readable(const nova::AddressBook& book);

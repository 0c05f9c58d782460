// The address book the contact operations read and extend: the one the user defaults name
// (Platform/System/AddressBook), and its failures as operation errors.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Platform/System/AddressBook/AddressBook.h"

#include <memory>

namespace nova {
class UserDefaults;
}

// From `defaults`, or the standard user defaults when not given.
std::shared_ptr<nova::AddressBook> vlm_contact_address_book(const nova::UserDefaults* defaults);
// A foreign error of the domain "address_book" with the failure's text.
VLMError vlm_address_book_error(const nova::AddressBookError& error);
// The error of a re-import that may not read the book: "address book not readable: " and its place.
VLMError vlm_address_book_not_readable(const nova::AddressBook& book);

/*
 * Drives an address book server synchronously through libebook and turns failed calls into
 * std::runtime_error. The constructor opens the registry and then the default book, whose client
 * serves read_all and clear; add writes there too, or opens another book for the length of one
 * call. Books that add_book creates are held in Handles, whose destructor removes them from the
 * registry. GLib objects and lists are released by hand, before a failure is thrown.
 */
#include "support/EdsTestBook.h"

#include <libebook/libebook.h>

#include <stdexcept>

namespace nova::test {
namespace {

// Takes over the error, which may be null, and copies its message before freeing it. It returns
// the exception so that the throw stands at the call site.
std::runtime_error failure(const std::string& what, GError* error) {
  std::string text = what + ": " + (error ? error->message : "unknown failure");
  g_clear_error(&error);
  return std::runtime_error(text);
}

// The caller owns the list and a reference to each contact. An empty book gives a null pointer,
// which is GLib's empty list.
GSList* every_contact(EBookClient* client) {
  EBookQuery* query = e_book_query_any_field_contains("");
  gchar* sexp = e_book_query_to_string(query);
  e_book_query_unref(query);
  GSList* contacts = nullptr;
  GError* error = nullptr;
  const gboolean read = e_book_client_get_contacts_sync(client, sexp, &contacts, nullptr, &error);
  g_free(sexp);
  if (!read) throw failure("cannot read the test book", error);
  return contacts;
}

}  // namespace

// Either pointer may still be null here: when the EdsTestBook constructor throws, handles_ is
// already built and is destroyed with whatever it holds by then.
struct EdsTestBook::Handles {
  ESourceRegistry* registry = nullptr;
  EBookClient* client = nullptr;
  std::vector<ESource*> made;  // the books of add_book
  ~Handles() {
    for (ESource* source : made) {
      // Runs while the registry is still held. Errors are ignored, since a destructor must not
      // throw.
      e_source_remove_sync(source, nullptr, nullptr);
      g_object_unref(source);
    }
    if (client) g_object_unref(client);
    if (registry) g_object_unref(registry);
  }
};

EdsTestBook::EdsTestBook() : handles_(std::make_unique<Handles>()) {
  GError* error = nullptr;
  handles_->registry = e_source_registry_new_sync(nullptr, &error);
  if (!handles_->registry) throw failure("no source registry", error);
  ESource* source = e_source_registry_ref_default_address_book(handles_->registry);
  if (!source) throw std::runtime_error("no default address book");
  EClient* client = e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &error);
  g_object_unref(source);
  if (!client) throw failure("cannot open the default address book", error);
  // The cast adds no reference; the one from connecting passes to handles_.
  handles_->client = E_BOOK_CLIENT(client);
}

// Defaulted here because unique_ptr needs the complete Handles to delete it, and the header only
// declares it.
EdsTestBook::~EdsTestBook() = default;

std::string EdsTestBook::add_book(const std::string& display_name, bool enabled) {
  GError* error = nullptr;
  ESource* source = e_source_new(nullptr, nullptr, &error);
  if (!source) throw failure("cannot make a book", error);
  e_source_set_parent(source, "local-stub");
  e_source_set_display_name(source, display_name.c_str());
  e_source_set_enabled(source, enabled);
  // Asking for the extension creates it when the source has none, and that is what makes the
  // source an address book.
  e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)),
                                    "local");
  // The list borrows the source, so g_list_free releases the node alone and the source is released
  // separately on both paths.
  GList* sources = g_list_append(nullptr, source);
  const gboolean created = e_source_registry_create_sources_sync(handles_->registry, sources, nullptr, &error);
  g_list_free(sources);
  if (!created) {
    g_object_unref(source);
    throw failure("cannot make a book", error);
  }
  // Copied before the unref, because the string belongs to the source.
  const std::string uid = e_source_get_uid(source);
  g_object_unref(source);
  // The registry's own object for it, which removal needs.
  ESource* registered = e_source_registry_ref_source(handles_->registry, uid.c_str());
  if (!registered) throw std::runtime_error("the new book is not in the registry");
  // The reference is kept until the Handles destructor has removed the book.
  handles_->made.push_back(registered);
  return uid;
}

// The book is named by the UID that add_book returned; an unknown one throws. Contacts are built
// in memory first and then sent together.
std::vector<std::string> EdsTestBook::add(const std::vector<EdsPerson>& persons, const std::string& book) {
  EBookClient* target = handles_->client;
  EClient* other = nullptr;
  if (!book.empty()) {
    ESource* source = e_source_registry_ref_source(handles_->registry, book.c_str());
    if (!source) throw std::runtime_error("no book " + book);
    GError* error = nullptr;
    other = e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &error);
    g_object_unref(source);
    if (!other) throw failure("cannot open the book " + book, error);
    target = E_BOOK_CLIENT(other);
  }
  GSList* contacts = nullptr;
  for (const EdsPerson& person : persons) {
    EContact* contact = e_contact_new();
    EContactName* name = e_contact_name_new();
    name->given = g_strdup(person.given_name.c_str());
    name->family = g_strdup(person.family_name.c_str());
    e_contact_set(contact, E_CONTACT_NAME, name);
    // The contact has its own copy of the name by now, so the struct and its duplicated strings
    // can go.
    e_contact_name_free(name);
    // An empty full_name is not written, so it does not put an empty value over what the contact
    // has.
    if (!person.full_name.empty()) e_contact_set(contact, E_CONTACT_FULL_NAME, person.full_name.c_str());
    GList* emails = nullptr;
    // The list borrows the strings of person. The contact copies them, so only the nodes are freed
    // afterwards.
    for (const std::string& email : person.emails) emails = g_list_append(emails, const_cast<char*>(email.c_str()));
    e_contact_set(contact, E_CONTACT_EMAIL, emails);
    g_list_free(emails);
    // The photo struct points into person.photo and is read during e_contact_set, so nothing here
    // needs freeing. The bytes are labelled image/png whatever they hold.
    if (!person.photo.empty()) {
      EContactPhoto photo{};
      photo.type = E_CONTACT_PHOTO_TYPE_INLINED;
      photo.data.inlined.mime_type = const_cast<char*>("image/png");
      photo.data.inlined.length = person.photo.size();
      photo.data.inlined.data = reinterpret_cast<guchar*>(const_cast<char*>(person.photo.data()));
      e_contact_set(contact, E_CONTACT_PHOTO, &photo);
    }
    // Appending keeps the order of persons, on which the order of the returned UIDs rests.
    contacts = g_slist_append(contacts, contact);
  }
  GSList* uids = nullptr;
  GError* error = nullptr;
  const gboolean added =
      e_book_client_add_contacts_sync(target, contacts, E_BOOK_OPERATION_FLAG_NONE, &uids, nullptr, &error);
  g_slist_free_full(contacts, g_object_unref);
  if (other) g_object_unref(other);
  if (!added) throw failure("cannot add to the test book", error);
  std::vector<std::string> result;
  for (GSList* uid = uids; uid; uid = uid->next) result.emplace_back(static_cast<const char*>(uid->data));
  g_slist_free_full(uids, g_free);
  return result;
}

std::vector<EdsPerson> EdsTestBook::read_all() {
  GSList* contacts = every_contact(handles_->client);
  std::vector<EdsPerson> persons;
  // The contact owns the string that e_contact_get_const returns, so it is copied here; an unset
  // field becomes an empty string.
  auto text = [](EContact* contact, EContactField field) {
    const auto* value = static_cast<const char*>(e_contact_get_const(contact, field));
    return std::string(value ? value : "");
  };
  for (GSList* item = contacts; item; item = item->next) {
    auto* contact = static_cast<EContact*>(item->data);
    EdsPerson person;
    person.uid = text(contact, E_CONTACT_UID);
    person.given_name = text(contact, E_CONTACT_GIVEN_NAME);
    person.family_name = text(contact, E_CONTACT_FAMILY_NAME);
    person.full_name = text(contact, E_CONTACT_FULL_NAME);
    // Unlike the const getter, this returns a list the caller owns, strings included, hence the
    // full free.
    auto* emails = static_cast<GList*>(e_contact_get(contact, E_CONTACT_EMAIL));
    for (GList* email = emails; email; email = email->next) person.emails.emplace_back(static_cast<const char*>(email->data));
    g_list_free_full(emails, g_free);
    persons.push_back(std::move(person));
  }
  g_slist_free_full(contacts, g_object_unref);
  return persons;
}

void EdsTestBook::clear() {
  GSList* contacts = every_contact(handles_->client);
  GSList* uids = nullptr;
  for (GSList* item = contacts; item; item = item->next) {
    // e_contact_get returns a copy of the UID, so the contacts can be freed before the removal
    // request. The reversed order does not matter for removing.
    uids = g_slist_prepend(uids, e_contact_get(static_cast<EContact*>(item->data), E_CONTACT_UID));
  }
  g_slist_free_full(contacts, g_object_unref);
  // An empty book needs no request, so clear can be called repeatedly.
  if (!uids) return;
  GError* error = nullptr;
  const gboolean removed =
      e_book_client_remove_contacts_sync(handles_->client, uids, E_BOOK_OPERATION_FLAG_NONE, nullptr, &error);
  g_slist_free_full(uids, g_free);
  if (!removed) throw failure("cannot empty the test book", error);
}

}  // namespace nova::test

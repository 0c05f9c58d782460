/*
 * Reads and extends the desktop's contacts through the synchronous calls of libebook, each bounded
 * by a time limit. on_session_bus() connects to the registry once and hands the same Connection to
 * each EdsAddressBook; the Connection keeps one open client per book, keyed by the source's uid. A
 * read goes from the enabled sources through client() to a query, and its contacts are then copied
 * into plain structs. A failed call drops the book's client, so the next call opens a new one.
 */
#include "Platform/System/AddressBook/EdsAddressBook.h"

#include "Platform/System/AddressBook/CancelAfter.h"
#include "Platform/System/AddressBook/GLibOwned.h"

#include <libebook/libebook.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

namespace nova {
namespace {

constexpr const char* registry_bus_name = "org.gnome.evolution.dataserver.Sources5";

template <class T>
using GObjectPtr = glib::ObjectPtr<T>;
using glib::ErrorPtr;
using glib::TextPtr;

// Rounds up to whole seconds and never below 1, for the message only: 1500 ms gives 2, and 0 ms
// gives 1.
int seconds_of(std::chrono::milliseconds limit) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, (limit.count() + 999) / 1000));
}

// The failure of a call as the layer reports it: a time-out as ETIMEDOUT, anything else with the
// service's own text.
AddressBookError failure(const std::string& what, const GError* error, const CancelAfter& deadline,
                         std::chrono::milliseconds limit) {
  // Asked before the error is looked at, because a call stopped by the deadline reports only a
  // cancellation, which would not tell the user about the time-out.
  if (deadline.expired()) {
    return AddressBookError(ETIMEDOUT, what + ": Evolution Data Server did not answer within " +
                                           std::to_string(seconds_of(limit)) + " s");
  }
  return AddressBookError(0, what + ": " + (error ? error->message : "unknown failure"));
}

// Whether this process has a session bus to ask: the address the session set, or the bus in the
// user's runtime folder. (Without either GLib would try to launch a bus of its own.)
bool session_bus_configured() {
  // A variable that is set but empty counts as unset, here and for the runtime folder.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  TextPtr socket(g_build_filename(runtime, "bus", nullptr));
  return g_file_test(socket.get(), G_FILE_TEST_EXISTS);
}

// Whether the bus answers one of its own boolean or name-list questions with the registry's name.
bool bus_knows_registry(GDBusConnection* bus, const char* method, std::chrono::milliseconds limit) {
  // The two questions differ in shape: NameHasOwner takes the name and answers with a boolean, the
  // other method takes nothing and answers with a list of names to search.
  const bool by_owner = std::string(method) == "NameHasOwner";
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      by_owner ? g_variant_new("(s)", registry_bus_name) : nullptr,
      by_owner ? G_VARIANT_TYPE("(b)") : G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(limit.count()), nullptr, &raw);
  ErrorPtr error(raw);
  // A failed question counts as "not known"; its error is freed and not reported.
  if (!reply) return false;
  bool known = false;
  if (by_owner) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    known = owned;
  } else {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // The "&s" format lends pointers into the reply, so the reply may be released only after the
    // loop.
    const gchar* name = nullptr;
    while (!known && g_variant_iter_next(names, "&s", &name)) known = g_strcmp0(name, registry_bus_name) == 0;
    g_variant_iter_free(names);
  }
  g_variant_unref(reply);
  return known;
}

// The registry, when one runs on the session bus or the bus can start one.
ESourceRegistry* connect_registry(std::chrono::milliseconds limit) {
  if (!session_bus_configured()) return nullptr;
  // One deadline covers both joining the bus and creating the registry; the questions in between
  // use the limit as their own D-Bus time-out.
  CancelAfter deadline(limit);
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &raw));
  ErrorPtr error(raw);
  if (!bus) return nullptr;
  // The second question is asked only when the registry is not running: a service that the bus can
  // start is enough, since creating the registry object then starts it.
  if (!bus_knows_registry(bus.get(), "NameHasOwner", limit) &&
      !bus_knows_registry(bus.get(), "ListActivatableNames", limit)) {
    return nullptr;
  }
  // GLib wants the error pointer to be null when a call begins.
  raw = nullptr;
  ESourceRegistry* registry = e_source_registry_new_sync(deadline.cancellable(), &raw);
  error.reset(raw);
  return registry;
}

// Every value of a multi-valued text field.
std::vector<std::string> texts_of(EContact* contact, EContactField field) {
  std::vector<std::string> texts;
  // e_contact_get returns a list whose strings belong to the caller, hence the full free below.
  auto* values = static_cast<GList*>(e_contact_get(contact, field));
  for (GList* value = values; value; value = value->next) {
    if (value->data) texts.emplace_back(static_cast<const char*>(value->data));
  }
  g_list_free_full(values, g_free);
  return texts;
}

std::string text_of(EContact* contact, EContactField field) {
  // The const getter lends text owned by the contact, so it is copied and not freed; a missing
  // field becomes an empty string.
  const auto* text = static_cast<const char*>(e_contact_get_const(contact, field));
  return text ? text : "";
}

// The bytes of a contact's picture: inlined, or the file a file URI names.
std::string photo_of(EContact* contact) {
  auto* photo = static_cast<EContactPhoto*>(e_contact_get(contact, E_CONTACT_PHOTO));
  if (!photo) return {};
  std::string bytes;
  if (photo->type == E_CONTACT_PHOTO_TYPE_INLINED && photo->data.inlined.data) {
    // Copied by length, because picture data may contain zero bytes.
    bytes.assign(reinterpret_cast<const char*>(photo->data.inlined.data), photo->data.inlined.length);
  } else if (photo->type == E_CONTACT_PHOTO_TYPE_URI && photo->data.uri) {
    TextPtr file(g_filename_from_uri(photo->data.uri, nullptr, nullptr));  // nothing for non-file URIs
    gchar* contents = nullptr;
    gsize length = 0;
    // A file that cannot be read leaves the picture empty, just like a contact without one.
    if (file && g_file_get_contents(file.get(), &contents, &length, nullptr)) {
      bytes.assign(contents, length);
      g_free(contents);
    }
  }
  e_contact_photo_free(photo);
  return bytes;
}

// Owns the contacts of one query and releases them when the scope ends, also when a read throws or
// the loop moves on to the next book.
struct ContactList {
  GSList* contacts = nullptr;
  ~ContactList() { g_slist_free_full(contacts, g_object_unref); }
};

}  // namespace

// The registry and the books opened so far, shared by every EdsAddressBook of the process.
class EdsAddressBook::Connection {
 public:
  // Takes over the caller's reference to the registry; the destructor gives it back after those of
  // the clients.
  explicit Connection(ESourceRegistry* registry) : registry_(registry) {}
  ~Connection() {
    for (auto& [uid, client] : clients_) g_object_unref(client);
    g_object_unref(registry_);
  }

  // The enabled address-book sources, in the registry's order.
  std::vector<GObjectPtr<ESource>> enabled_books() const {
    std::vector<GObjectPtr<ESource>> books;
    GList* sources = e_source_registry_list_enabled(registry_, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList* item = sources; item; item = item->next) books.emplace_back(static_cast<ESource*>(item->data));
    g_list_free(sources);  // the references moved into `books`
    return books;
  }

  GObjectPtr<ESource> default_book() const {
    return GObjectPtr<ESource>(e_source_registry_ref_default_address_book(registry_));
  }

  // The open client of a book, opening it on first use. Throws AddressBookError.
  GObjectPtr<EBookClient> client(ESource* source, const Limits& limits) {
    const std::string uid = e_source_get_uid(source);
    {
      // The lock covers only the lookup. Opening a book can take as long as limits.connect, and
      // holding the lock meanwhile would block calls for books that are already open.
      std::lock_guard lock(mutex_);
      if (auto found = clients_.find(uid); found != clients_.end()) {
        // The caller gets a reference of its own, so a forget() on another thread cannot destroy
        // the client while it is in use.
        return GObjectPtr<EBookClient>(static_cast<EBookClient*>(g_object_ref(found->second)));
      }
    }
    CancelAfter deadline(limits.connect);
    GError* raw = nullptr;
    // Not waiting for a remote book to come online: until then it answers from its cache.
    EClient* opened = e_book_client_connect_sync(source, static_cast<guint32>(-1), deadline.cancellable(), &raw);
    ErrorPtr error(raw);
    if (!opened) {
      throw failure(std::string("cannot open the address book ") + e_source_get_display_name(source), error.get(),
                    deadline, limits.connect);
    }
    std::lock_guard lock(mutex_);
    // The map keeps the reference that came from opening. When two threads open the same book, the
    // first to get here wins and both return its client.
    auto [slot, added] = clients_.emplace(uid, E_BOOK_CLIENT(opened));
    if (!added) g_object_unref(opened);  // another thread opened it meanwhile
    return GObjectPtr<EBookClient>(static_cast<EBookClient*>(g_object_ref(slot->second)));
  }

  // Forgets a book's client after a failed call, so that the next call opens it again (its
  // factory may have gone away).
  void forget(ESource* source) {
    std::lock_guard lock(mutex_);
    // A book that is not in the map is no error: another thread may have forgotten it already.
    if (auto found = clients_.find(e_source_get_uid(source)); found != clients_.end()) {
      g_object_unref(found->second);
      clients_.erase(found);
    }
  }

  // The contacts of one book matching the query. Throws AddressBookError.
  void read(ESource* source, const char* query, ContactList& out, const Limits& limits) {
    // Opening has its own limit, so a first read may take up to limits.connect plus limits.read.
    GObjectPtr<EBookClient> book = client(source, limits);
    CancelAfter deadline(limits.read);
    GError* raw = nullptr;
    // The list is written straight into `out`, which must arrive empty, or the contacts it held
    // would leak.
    if (!e_book_client_get_contacts_sync(book.get(), query, &out.contacts, deadline.cancellable(), &raw)) {
      ErrorPtr error(raw);
      forget(source);
      throw failure(std::string("cannot read the address book ") + e_source_get_display_name(source), error.get(),
                    deadline, limits.read);
    }
  }

 private:
  ESourceRegistry* registry_;
  std::mutex mutex_;
  std::map<std::string, EBookClient*> clients_;
};

std::shared_ptr<EdsAddressBook> EdsAddressBook::on_session_bus(Limits limits) {
  static std::mutex mutex;
  static std::shared_ptr<Connection> shared;
  // Held while connecting, so threads that arrive together wait for one attempt instead of each
  // making a registry.
  std::lock_guard lock(mutex);
  if (!shared) {
    ESourceRegistry* registry = connect_registry(limits.connect);
    // A failure is not remembered: `shared` stays empty and the next call tries again.
    if (!registry) return nullptr;
    shared = std::make_shared<Connection>(registry);
  }
  // The connection is shared, but the limits belong to each object.
  return std::shared_ptr<EdsAddressBook>(new EdsAddressBook(shared, limits));
}

EdsAddressBook::EdsAddressBook(std::shared_ptr<Connection> connection, Limits limits)
    : connection_(std::move(connection)), limits_(limits) {}
EdsAddressBook::~EdsAddressBook() = default;

// on_session_bus() gives out an object only after the registry was reached, so nothing is asked
// here.
AddressBookAccess EdsAddressBook::access_status() const { return AddressBookAccess::authorized; }

// Visits the persons of each book that can be read and throws the first failure only at the end,
// so `visit` may have been called many times before an error arrives. A person kept in two books
// is visited twice.
void EdsAddressBook::enumerate_persons(const std::function<void(const AddressBookPerson&)>& visit) const {
  EBookQuery* query = e_book_query_any_field_contains("");
  TextPtr every(e_book_query_to_string(query));
  e_book_query_unref(query);
  std::optional<AddressBookError> first_failure;
  for (const GObjectPtr<ESource>& source : connection_->enabled_books()) {
    // Declared inside the loop, so one book's contacts are released before the next book is read.
    ContactList list;
    try {
      connection_->read(source.get(), every.get(), list, limits_);
    } catch (const AddressBookError& error) {
      if (!first_failure) first_failure = error;  // the other books are still read
      continue;
    }
    for (GSList* item = list.contacts; item; item = item->next) {
      auto* contact = static_cast<EContact*>(item->data);
      AddressBookPerson person;
      person.identifier = text_of(contact, E_CONTACT_UID);
      person.given_name = text_of(contact, E_CONTACT_GIVEN_NAME);
      person.family_name = text_of(contact, E_CONTACT_FAMILY_NAME);
      person.emails = texts_of(contact, E_CONTACT_EMAIL);
      // Called outside the try block, so an exception from the visitor ends the enumeration and is
      // not taken for a failed book.
      visit(person);
    }
  }
  if (first_failure) throw *first_failure;
}

// More lenient than enumerate_persons(): it throws only when no book answered. With two books of
// which one fails and the other knows nobody, the result is an empty list; when both fail, the
// first failure is thrown. Without enabled books the list is empty too.
std::vector<AddressBookPicturePerson> EdsAddressBook::persons_matching_email(const std::string& email) const {
  std::vector<AddressBookPicturePerson> persons;
  if (email.empty()) return persons;
  EBookQuery* query = e_book_query_field_test(E_CONTACT_EMAIL, E_BOOK_QUERY_IS, email.c_str());
  TextPtr text(e_book_query_to_string(query));
  e_book_query_unref(query);
  std::optional<AddressBookError> first_failure;
  bool answered = false;
  for (const GObjectPtr<ESource>& source : connection_->enabled_books()) {
    ContactList list;
    try {
      connection_->read(source.get(), text.get(), list, limits_);
      answered = true;
    } catch (const AddressBookError& error) {
      if (!first_failure) first_failure = error;  // the other books may still know the person
      continue;
    }
    for (GSList* item = list.contacts; item; item = item->next) {
      auto* contact = static_cast<EContact*>(item->data);
      AddressBookPicturePerson person;
      person.identifier = text_of(contact, E_CONTACT_UID);
      // Only the full picture is filled in; thumbnail_data stays empty.
      person.image_data = photo_of(contact);
      persons.push_back(std::move(person));
    }
  }
  if (!answered && first_failure) throw *first_failure;
  return persons;
}

// Stores the person in the registry's default book, opening it if needed, and returns the uid the
// service gave the new contact.
std::string EdsAddressBook::add_person(const std::string& family_name, const std::string& email) {
  GObjectPtr<ESource> source = connection_->default_book();
  if (!source) throw AddressBookError(ENOENT, "cannot add to the address book: Evolution Data Server has no default book");
  GObjectPtr<EBookClient> book = connection_->client(source.get(), limits_);

  GObjectPtr<EContact> contact(e_contact_new());
  EContactName* name = e_contact_name_new();
  // Duplicated because e_contact_name_free releases the field with g_free.
  name->family = g_strdup(family_name.c_str());
  e_contact_set(contact.get(), E_CONTACT_NAME, name);
  e_contact_name_free(name);
  // The full name repeats the family name, as there is no given name to join to it.
  e_contact_set(contact.get(), E_CONTACT_FULL_NAME, family_name.c_str());
  e_contact_set(contact.get(), E_CONTACT_EMAIL_1, email.c_str());

  // Opening the book was timed by limits_.connect inside client(); the adding gets the read limit,
  // counted from here.
  const std::chrono::milliseconds limit = limits_.read;
  CancelAfter deadline(limit);
  GError* raw = nullptr;
  gchar* added = nullptr;
  if (!e_book_client_add_contact_sync(book.get(), contact.get(), E_BOOK_OPERATION_FLAG_NONE, &added,
                                      deadline.cancellable(), &raw)) {
    ErrorPtr error(raw);
    // Done after a time-out as well, so the next attempt starts with a newly opened client.
    connection_->forget(source.get());
    throw failure(std::string("cannot add to the address book ") + e_source_get_display_name(source.get()),
                  error.get(), deadline, limit);
  }
  // Takes ownership of the returned uid; should the service give none, the result is an empty
  // identifier.
  TextPtr uid(added);
  return uid ? uid.get() : "";
}

}  // namespace nova

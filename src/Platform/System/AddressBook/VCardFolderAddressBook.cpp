#include "Platform/System/AddressBook/VCardFolderAddressBook.h"

#include "Platform/System/PrivateFolder.h"

#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace nova {
namespace {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using CardPtr = std::unique_ptr<EVCard, ObjectRelease>;

struct TextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
using TextPtr = std::unique_ptr<gchar, TextRelease>;

bool is_card_file(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  if (name.empty() || name.front() == '.') return false;
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return extension == ".vcf";
}

// The card files of the folder, by name. Throws AddressBookError when the folder cannot be listed.
std::vector<std::filesystem::path> card_files(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) throw AddressBookError(error.value(), "address book not readable: " + folder.string() + ": " + error.message());
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code type_error;
    if (it->is_regular_file(type_error) && is_card_file(it->path())) files.push_back(it->path());
  }
  if (error) throw AddressBookError(error.value(), "address book not readable: " + folder.string() + ": " + error.message());
  std::sort(files.begin(), files.end());
  return files;
}

// The first value of an attribute, or nothing.
std::optional<std::string> first_value(EVCardAttribute* attribute) {
  if (!attribute) return std::nullopt;
  GList* values = e_vcard_attribute_get_values(attribute);
  if (!values || !values->data) return std::nullopt;
  return std::string(static_cast<const char*>(values->data));
}

// The n-th value of an attribute, or the empty text.
std::string nth_value(EVCardAttribute* attribute, guint index) {
  if (!attribute) return {};
  GList* value = g_list_nth(e_vcard_attribute_get_values(attribute), index);
  return value && value->data ? std::string(static_cast<const char*>(value->data)) : std::string();
}

std::optional<AddressBookPerson> read_person(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, nullptr, nullptr)) return std::nullopt;
  TextPtr text(contents);
  CardPtr card(e_vcard_new_from_string(text.get()));
  if (!card) return std::nullopt;

  AddressBookPerson person;
  std::optional<std::string> uid = first_value(e_vcard_get_attribute(card.get(), EVC_UID));
  person.identifier = uid && !uid->empty() ? *uid : file.filename().string();
  EVCardAttribute* name = e_vcard_get_attribute(card.get(), EVC_N);  // family;given;additional;prefix;suffix
  person.family_name = nth_value(name, 0);
  person.given_name = nth_value(name, 1);
  for (GList* item = e_vcard_get_attributes(card.get()); item; item = item->next) {
    auto* attribute = static_cast<EVCardAttribute*>(item->data);
    const char* attribute_name = e_vcard_attribute_get_name(attribute);
    if (!attribute_name || g_ascii_strcasecmp(attribute_name, EVC_EMAIL) != 0) continue;
    if (std::optional<std::string> email = first_value(attribute)) person.emails.push_back(*email);
  }
  return person;
}

}  // namespace

VCardFolderAddressBook::VCardFolderAddressBook(std::filesystem::path folder) : folder_(std::move(folder)) {}

AddressBookAccess VCardFolderAddressBook::access_status() const {
  std::error_code error;
  const bool folder = std::filesystem::is_directory(folder_, error);
  if (!folder || ::access(folder_.c_str(), R_OK | X_OK) != 0) return AddressBookAccess::denied;
  return AddressBookAccess::authorized;
}

void VCardFolderAddressBook::enumerate_persons(const std::function<void(const AddressBookPerson&)>& visit) const {
  for (const std::filesystem::path& file : card_files(folder_)) {
    if (std::optional<AddressBookPerson> person = read_person(file)) visit(*person);
  }
}

void VCardFolderAddressBook::add_person(const std::string& family_name, const std::string& email) {
  const std::string failure = "cannot add to the address book " + folder_.string() + ": ";
  std::error_code error;
  if (!std::filesystem::exists(folder_, error)) {
    try {
      make_owner_only_folder(folder_);
    } catch (const std::system_error& made) {
      throw AddressBookError(made.code().value(), failure + made.what());
    }
  }

  TextPtr uuid(g_uuid_string_random());
  CardPtr card(e_vcard_new());
  e_vcard_append_attribute_with_value(card.get(), e_vcard_attribute_new(nullptr, EVC_UID), uuid.get());
  e_vcard_append_attribute_with_value(card.get(), e_vcard_attribute_new(nullptr, EVC_FN), family_name.c_str());
  e_vcard_append_attribute_with_values(card.get(), e_vcard_attribute_new(nullptr, EVC_N), family_name.c_str(), "", "",
                                       "", "", nullptr);
  e_vcard_append_attribute_with_value(card.get(), e_vcard_attribute_new(nullptr, EVC_EMAIL), email.c_str());
  TextPtr text(e_vcard_to_string(card.get(), EVC_FORMAT_VCARD_30));

  const std::filesystem::path file = folder_ / (std::string(uuid.get()) + ".vcf");
  GError* written = nullptr;
  const auto flags = GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  if (!g_file_set_contents_full(file.c_str(), text.get(), -1, flags, 0600, &written)) {
    const int code = written ? written->code : 0;
    const std::string message = written ? written->message : "unknown failure";
    g_clear_error(&written);
    throw AddressBookError(code, failure + message);
  }
}

}  // namespace nova

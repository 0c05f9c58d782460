#include "Platform/System/AddressBook/VCardFolderAddressBook.h"

#include "Platform/System/AddressBook/GLibOwned.h"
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

using CardPtr = glib::ObjectPtr<EVCard>;
using glib::TextPtr;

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

CardPtr read_card(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, nullptr, nullptr)) return nullptr;
  TextPtr text(contents);
  return CardPtr(e_vcard_new_from_string(text.get()));
}

std::string identifier_of(EVCard* card, const std::filesystem::path& file) {
  std::optional<std::string> uid = first_value(e_vcard_get_attribute(card, EVC_UID));
  return uid && !uid->empty() ? *uid : file.filename().string();
}

// The e-mail addresses of a card, as written.
std::vector<std::string> emails_of(EVCard* card) {
  std::vector<std::string> emails;
  for (GList* item = e_vcard_get_attributes(card); item; item = item->next) {
    auto* attribute = static_cast<EVCardAttribute*>(item->data);
    const char* attribute_name = e_vcard_attribute_get_name(attribute);
    if (!attribute_name || g_ascii_strcasecmp(attribute_name, EVC_EMAIL) != 0) continue;
    if (std::optional<std::string> email = first_value(attribute)) emails.push_back(*email);
  }
  return emails;
}

// An address as the lookup compares it: trimmed and case-folded.
std::string comparable_email(const std::string& email) {
  std::string trimmed = email;
  const auto first = trimmed.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  trimmed = trimmed.substr(first, trimmed.find_last_not_of(" \t\r\n") - first + 1);
  if (!g_utf8_validate(trimmed.c_str(), static_cast<gssize>(trimmed.size()), nullptr)) return trimmed;
  TextPtr folded(g_utf8_casefold(trimmed.c_str(), static_cast<gssize>(trimmed.size())));
  return folded.get();
}

// The bytes of a "data:" URI with base64 or percent-encoded content; nothing for any other text.
std::optional<std::string> data_uri_bytes(const std::string& uri) {
  if (g_ascii_strncasecmp(uri.c_str(), "data:", 5) != 0) return std::nullopt;
  const auto comma = uri.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string header = uri.substr(5, comma - 5);
  const std::string content = uri.substr(comma + 1);
  const bool base64 = header.size() >= 7 && g_ascii_strcasecmp(header.c_str() + header.size() - 7, ";base64") == 0;
  if (base64) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(content.c_str(), &length);
    std::string data(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return data;
  }
  TextPtr unescaped(g_uri_unescape_string(content.c_str(), nullptr));
  if (!unescaped) return std::nullopt;
  return std::string(unescaped.get());
}

// The picture of a card: its first PHOTO that holds the bytes themselves.
std::string photo_of(EVCard* card) {
  for (GList* item = e_vcard_get_attributes(card); item; item = item->next) {
    auto* attribute = static_cast<EVCardAttribute*>(item->data);
    const char* attribute_name = e_vcard_attribute_get_name(attribute);
    if (!attribute_name || g_ascii_strcasecmp(attribute_name, EVC_PHOTO) != 0) continue;
    if (e_vcard_attribute_get_param(attribute, EVC_ENCODING)) {  // inline: ENCODING=b or BASE64
      GList* decoded = e_vcard_attribute_get_values_decoded(attribute);
      auto* bytes = decoded ? static_cast<GString*>(decoded->data) : nullptr;
      if (bytes && bytes->len > 0) return std::string(bytes->str, bytes->len);
      continue;
    }
    // A URI value; a data URI may have been split at its ";" by the card reader.
    std::string uri;
    for (GList* value = e_vcard_attribute_get_values(attribute); value; value = value->next) {
      if (!uri.empty()) uri += ';';
      if (value->data) uri += static_cast<const char*>(value->data);
    }
    if (std::optional<std::string> data = data_uri_bytes(uri); data && !data->empty()) return *data;
  }
  return {};
}

std::optional<AddressBookPerson> read_person(const std::filesystem::path& file) {
  CardPtr card = read_card(file);
  if (!card) return std::nullopt;

  AddressBookPerson person;
  person.identifier = identifier_of(card.get(), file);
  EVCardAttribute* name = e_vcard_get_attribute(card.get(), EVC_N);  // family;given;additional;prefix;suffix
  person.family_name = nth_value(name, 0);
  person.given_name = nth_value(name, 1);
  person.emails = emails_of(card.get());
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

std::vector<AddressBookPicturePerson> VCardFolderAddressBook::persons_matching_email(const std::string& email) const {
  const std::string wanted = comparable_email(email);
  std::vector<AddressBookPicturePerson> persons;
  if (wanted.empty()) return persons;
  for (const std::filesystem::path& file : card_files(folder_)) {
    CardPtr card = read_card(file);
    if (!card) continue;
    const std::vector<std::string> emails = emails_of(card.get());
    if (std::none_of(emails.begin(), emails.end(), [&](const std::string& e) { return comparable_email(e) == wanted; })) {
      continue;
    }
    AddressBookPicturePerson person;
    person.identifier = identifier_of(card.get(), file);
    person.image_data = photo_of(card.get());
    persons.push_back(std::move(person));
  }
  return persons;
}

std::string VCardFolderAddressBook::add_person(const std::string& family_name, const std::string& email) {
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
  return uuid.get();
}

}  // namespace nova

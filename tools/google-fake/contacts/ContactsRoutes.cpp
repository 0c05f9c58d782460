/*
 * Answers contact feeds, contact photos and profile pictures from the accounts in memory. The feed
 * and photo routes work on the account the call is authorized for and check that the user in the
 * path is that account. The avatar and picture routes are open and search the accounts in order,
 * so they hold a reference to the state, which must outlive the router. The feed is built from the
 * inside out: an entry per contact, then the envelope with its paging figures.
 */
#include "contacts/ContactsRoutes.h"

#include "calendar/Calendar.h"
#include "core/Clock.h"
#include "core/Encoding.h"
#include "server/FakeState.h"

#include <algorithm>

namespace nova::google_fake {

using nlohmann::json;

namespace {

const char* const photo_rel = "http://schemas.google.com/contacts/2008/rel#photo";
const char* const kind_scheme = "http://schemas.google.com/g/2005#kind";
const char* const contact_kind = "http://schemas.google.com/contact/2008#contact";

// GData's JSON form puts the text of an XML element under "$t", so plain element values go through
// here.
json text(const std::string& value) { return {{"$t", value}}; }

// Accepts digits only, and at most nine of them, so the value stays within 999999999 and
// std::stoul can neither throw nor overflow. A parameter that is present but empty is an error;
// only a missing one takes the fallback.
std::size_t count_param(const ApiRequest& request, const char* name, std::size_t fallback) {
  const auto value = request.param(name);
  if (!value) return fallback;
  if (value->empty() || value->size() > 9 ||
      !std::all_of(value->begin(), value->end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    throw bad_request(std::string("Invalid value for ") + name);
  }
  return std::stoul(*value);
}

json entry_json(const Contact& contact, const std::string& base, const std::string& owner) {
  const std::string user = percent_encode(owner);
  json photo = {
      {"rel", photo_rel}, {"type", "image/*"}, {"href", base + "/m8/feeds/photos/media/" + user + "/" + contact.id}};
  // The photo link is present for a contact without a photo too; only the etag tells a client that
  // there is an image to fetch. It is derived from the bytes, so it changes when the photo does.
  if (!contact.photo.empty()) photo["gd$etag"] = "\"" + md5_hex(contact.photo).substr(0, 16) + "\"";
  const std::string self = base + "/m8/feeds/contacts/" + user + "/full/" + contact.id;
  json entry = {
      {"id", text(base + "/m8/feeds/contacts/" + user + "/base/" + contact.id)},
      {"updated", text(rfc3339(0))},
      {"category", json::array({{{"scheme", kind_scheme}, {"term", contact_kind}}})},
      {"title", text(contact.full_name)},
      {"link", json::array({photo,
                            {{"rel", "self"}, {"type", "application/atom+xml"}, {"href", self}},
                            {{"rel", "edit"}, {"type", "application/atom+xml"}, {"href", self}}})},
  };
  json name = json::object();
  if (!contact.full_name.empty()) name["gd$fullName"] = text(contact.full_name);
  if (!contact.given_name.empty()) name["gd$givenName"] = text(contact.given_name);
  if (!contact.family_name.empty()) name["gd$familyName"] = text(contact.family_name);
  // A contact with only a full name gets no gd$name; its name then appears in the title alone.
  if (!contact.given_name.empty() || !contact.family_name.empty()) entry["gd$name"] = name;
  if (!contact.emails.empty()) {
    json emails = json::array();
    for (std::size_t i = 0; i < contact.emails.size(); ++i) {
      json email = {{"rel", "http://schemas.google.com/g/2005#other"}, {"address", contact.emails[i]}};
      // The first address is the primary one, so the order of contact.emails matters. The flag is
      // the string "true", as an XML attribute would be, not a JSON boolean.
      if (i == 0) email["primary"] = "true";
      emails.push_back(email);
    }
    entry["gd$email"] = emails;
  }
  return entry;
}

json feed_json(const Account& account, const ApiRequest& request) {
  const std::string& base = request.base_url;
  const auto& contacts = account.contacts.contacts;
  const std::size_t max_results = count_param(request, "max-results", 25);
  // start-index counts from 1, and 0 is raised to 1 so that the subtraction below cannot wrap
  // around. With 60 contacts, start-index=26 and max-results=25 give contacts[25] to contacts[49].
  // A start past the end gives no entries.
  const std::size_t start = std::max<std::size_t>(count_param(request, "start-index", 1), 1);
  json entries = json::array();
  for (std::size_t i = start - 1; i < contacts.size() && entries.size() < max_results; ++i) {
    entries.push_back(entry_json(contacts[i], base, account.profile.email));
  }
  const std::string name = account.profile.name.empty() ? account.profile.email : account.profile.name;
  json feed = {
      {"xmlns", "http://www.w3.org/2005/Atom"},
      {"xmlns$openSearch", "http://a9.com/-/spec/opensearch/1.1/"},
      {"xmlns$gContact", "http://schemas.google.com/contact/2008"},
      {"xmlns$batch", "http://schemas.google.com/gdata/batch"},
      {"xmlns$gd", "http://schemas.google.com/g/2005"},
      {"id", text(account.profile.email)},
      {"updated", text(rfc3339(now_ms()))},
      {"category", json::array({{{"scheme", kind_scheme}, {"term", contact_kind}}})},
      {"title", text(name + "'s Contacts")},
      {"author", json::array({{{"name", text(name)}, {"email", text(account.profile.email)}}})},
      {"generator", {{"version", "1.0"}, {"uri", "http://www.google.com/m8/feeds"}, {"$t", "Contacts"}}},
      {"openSearch$totalResults", text(std::to_string(contacts.size()))},
      {"openSearch$startIndex", text(std::to_string(start))},
      {"openSearch$itemsPerPage", text(std::to_string(max_results))},
  };
  // An empty page has no "entry" key at all, so clients must not expect an empty array.
  if (!entries.empty()) feed["entry"] = entries;
  return {{"version", "1.0"}, {"encoding", "UTF-8"}, {"feed", feed}};
}

// Compares the address without regard to case. "default" stands for the signed-in account, but
// only where the caller allows it.
void check_user(const CallContext& c, const std::string& user, bool allow_default) {
  if ((allow_default && user == "default") || iequals(user, c.account->profile.email)) return;
  throw ApiError{403, "Forbidden", "forbidden"};
}

// The bytes go out unchanged with the stored type, or as image/png when none is stored. Clients
// may cache the image for 86400 seconds, which is one day.
ApiResponse image(const std::string& bytes, const std::string& type) {
  ApiResponse response = ApiResponse::text(200, type.empty() ? "image/png" : type, bytes);
  response.headers.emplace_back("Cache-Control", "private, max-age=86400");
  return response;
}

}  // namespace

void add_contacts_routes(Router& router, FakeState& state) {
  router.add("GET", "/m8/feeds/contacts/{user}/full", "contacts.feed.list", Access::bearer, 0, [](CallContext& c) {
    check_user(c, c.path_param("user"), true);
    // A request without alt is refused as well, since the missing value becomes an empty string.
    if (c.request.param("alt").value_or("") != "json") throw bad_request("This service answers alt=json only");
    return ApiResponse::json(200, feed_json(*c.account, c.request));
  });

  router.add("GET", "/m8/feeds/photos/media/{user}/{contactId}", "contacts.photos.get", Access::bearer, 0,
             [](CallContext& c) {
               check_user(c, c.path_param("user"), true);
               const Contact* contact = c.account->contacts.find(c.path_param("contactId"));
               // An unknown contact and a contact without a photo give the same 404.
               if (!contact || contact->photo.empty()) throw ApiError{404, "Photo not found", "notFound"};
               return image(contact->photo, contact->photo_type);
             });

  // The avatar service: a picture for the MD5 of a trimmed address in Unicode lower case, or 404.
  router.add("GET", "/avatar/{hash}", "avatar.get", Access::open, 0, [&state](CallContext& c) {
    std::string hash = ascii_lower(c.path_param("hash"));
    // Drops a file extension, so "/avatar/<hash>.jpg" finds the same picture as the bare hash.
    if (const auto dot = hash.find('.'); dot != std::string::npos) hash.resize(dot);
    // Stored addresses are normalized and hashed on the spot for comparison, so there is no index
    // to keep in step when accounts or contacts change.
    auto matches = [&](const std::string& email) { return md5_hex(unicode_lower(trim(email))) == hash; };
    for (const auto& account : state.accounts) {
      // The first match wins: an account's own picture comes before its contacts' photos, and both
      // come before anything in a later account. Owners without a picture are passed over so that
      // a later match can still answer.
      if (!account->profile.picture.empty() && matches(account->profile.email)) {
        return image(account->profile.picture, account->profile.picture_type);
      }
      for (const auto& contact : account->contacts.contacts) {
        if (contact.photo.empty()) continue;
        if (std::any_of(contact.emails.begin(), contact.emails.end(), matches)) {
          return image(contact.photo, contact.photo_type);
        }
      }
    }
    return ApiResponse::text(404, "text/plain; charset=UTF-8", "Not Found");
  });

  // The picture that user info links to.
  router.add("GET", "/picture/{userId}", "userinfo.picture", Access::open, 0, [&state](CallContext& c) {
    for (const auto& account : state.accounts) {
      if (account->profile.user_id == c.path_param("userId") && !account->profile.picture.empty()) {
        return image(account->profile.picture, account->profile.picture_type);
      }
    }
    return ApiResponse::text(404, "text/plain; charset=UTF-8", "Not Found");
  });
}

}  // namespace nova::google_fake

// Calendar events, the contacts feed, contact photos and the avatar service.
#include "support/FakeTest.h"

#include <openssl/evp.h>

using namespace nova::test;
using nlohmann::json;

namespace {

const std::string events = "/calendar/v3/calendars/primary/events";

std::string md5_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string out;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    out += pair;
  }
  return out;
}

class CalendarContactsTest : public FakeTest {};

TEST_F(CalendarContactsTest, EventsAreListedByICalUidAndPatchedWithTheAnswer) {
  const json list = ok(events + "?iCalUID=" + url_encode("kickoff-2024@example.com") + "&maxResults=10");
  expect_shape(DiscoveryChecker::calendar(), "calendar.events.list", list,
               {"items[].id", "items[].iCalUID", "items[].attendees[].email", "items[].attendees[].responseStatus"});
  ASSERT_EQ(list["items"].size(), 1u);
  json event = list["items"][0];
  for (auto& attendee : event["attendees"]) {
    if (attendee["email"] == alice_mail) attendee["responseStatus"] = "accepted";
  }
  const std::string path = events + "/" + event["id"].get<std::string>() + "?sendNotifications=true";
  const json patched = ok("PATCH", path, event);
  expect_shape(DiscoveryChecker::calendar(), "calendar.events.patch", patched,
               {"id", "attendees[].responseStatus", "etag"});
  EXPECT_NE(patched["etag"], event["etag"]);

  const json again = ok(events + "?iCalUID=" + url_encode("kickoff-2024@example.com"));
  for (const auto& attendee : again["items"][0]["attendees"]) {
    EXPECT_EQ(attendee["responseStatus"], "accepted") << attendee["email"];
  }
  EXPECT_EQ(ok(events)["items"].size(), 2u);
  EXPECT_EQ(ok("/calendar/v3/calendars/alice%40example.org/events")["items"].size(), 2u)
      << "the owner's address names it too";
}

TEST_F(CalendarContactsTest, CalendarRefusesWhatGoogleRefuses) {
  const std::string id = ok(events + "?iCalUID=" + url_encode("kickoff-2024@example.com"))["items"][0]["id"];
  struct Case {
    const char* name;
    std::string method, path;
    json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"unknown calendar", "GET", "/calendar/v3/calendars/someone%40example.com/events", nullptr, 404},
      {"unknown event", "PATCH", events + "/nope", json::object(), 404},
      {"unknown answer",
       "PATCH",
       events + "/" + id,
       {{"attendees", {{{"email", alice_mail}, {"responseStatus", "none"}}}}},
       400},
      {"no token", "GET", events, nullptr, 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string auth = c.status == 401 ? std::string() : token();
    const Reply reply =
        c.method == "GET" ? client().get(c.path, auth) : client().send_json(c.method, c.path, c.body, auth);
    EXPECT_EQ(reply.status, c.status) << reply.body;
  }
  EXPECT_TRUE(ok(events + "?iCalUID=unknown%40example.com")["items"].empty());
}

TEST_F(CalendarContactsTest, TheContactsFeedCarriesTheMembersTheImportReads) {
  const json body = ok("/m8/feeds/contacts/default/full?alt=json&v=3.0&max-results=1000000");
  const json& entries = body["feed"]["entry"];
  ASSERT_EQ(entries.size(), 3u);
  const json& ann = entries[0];
  EXPECT_EQ(ann["gd$name"]["gd$givenName"]["$t"], "Ann");
  EXPECT_EQ(ann["gd$name"]["gd$familyName"]["$t"], "Lee");
  EXPECT_EQ(ann["gd$email"][0]["address"], "ann@example.com");
  EXPECT_EQ(ann["gd$email"][1]["address"], "ann.lee@example.net");
  EXPECT_TRUE(ann["id"]["$t"].get<std::string>().ends_with("/a1b2c3d4e5f6071"));
  std::string photo;
  for (const auto& link : ann["link"]) {
    if (link["type"].get<std::string>().rfind("image", 0) == 0) photo = link["href"];
  }
  EXPECT_NE(photo.find("alice%40example.org"), std::string::npos) << "the photo path carries the account address";
  const json& dave = entries[2];
  EXPECT_FALSE(dave.contains("gd$name"));
  EXPECT_EQ(dave["title"]["$t"], "Dave");

  // The photo is served with the owner's authorisation only.
  const std::string base = process().base_url();
  ASSERT_EQ(photo.rfind(base, 0), 0u);
  const std::string path = photo.substr(base.size());
  const Reply image = client().get(path, token());
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, read_bytes(fixture("google-fake-mailbox/pictures/ann.png")));
  EXPECT_EQ(client().get(path).status, 401);
  EXPECT_EQ(client().get(path, client().token_for(bob_mail)).status, 403);
  EXPECT_EQ(client().get("/m8/feeds/photos/media/alice%40example.org/c0ffee000000001", token()).status, 404)
      << "a contact without a photo";

  EXPECT_EQ(ok("/m8/feeds/contacts/default/full?alt=json&v=3.0")["feed"]["entry"].size(), 3u);
  EXPECT_EQ(ok("/m8/feeds/contacts/default/full?alt=json&max-results=2")["feed"]["entry"].size(), 2u);
  EXPECT_FALSE(client()
                   .get("/m8/feeds/contacts/default/full?alt=json", client().token_for(bob_mail))
                   .json["feed"]
                   .contains("entry"));
}

TEST_F(CalendarContactsTest, TheAvatarServiceAnswersByTheAddressHash) {
  const Reply ann = client().get("/avatar/" + md5_hex("ann.lee@example.net") + "?s=256&d=404");
  EXPECT_EQ(ann.status, 200);
  EXPECT_EQ(ann.body, read_bytes(fixture("google-fake-mailbox/pictures/ann.png")));
  EXPECT_EQ(client().get("/avatar/" + md5_hex("alice@example.org") + "?s=256&d=404").status, 200);
  EXPECT_EQ(client().get("/avatar/" + md5_hex("nobody@example.org") + "?s=256&d=404").status, 404);
}

}  // namespace

/*
 * Checks where a sender's picture comes from and which requests that costs. The Gravatar and Gmail
 * sources run as operations on the fixture's queue, and their outcome is compared with the first
 * pixel of a known picture and with the fake's request log. SetUp seeds the fake and points the
 * Gravatar address at it before a source can start; accounts and contacts are stored by the tests
 * that need them. The last test goes through the icon manager instead: a first answer, a
 * notification, then the picture from a second call.
 */
#include "Accounts/StoredAccountNetTest.h"
#include "Contacts/Avatars/Sources/VLMIconGmailOperation.h"
#include "Contacts/Avatars/Sources/VLMIconGravatarConnOperation.h"
#include "Contacts/Avatars/Sources/VLMIconGravatarOperation.h"
#include "Contacts/Avatars/Sources/VLMIconSources.h"
#include "Contacts/Avatars/VLMAvatarSettings.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Utilities/VLMMd5.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/AddressBook/VCardFolderAddressBook.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace nova::test {
namespace {

using namespace std::chrono_literals;

const std::string pat = "pat@example.com";
// The first pixel expected when the photo of account one or of account three wins; the two differ,
// so the colour tells whose photo it is.
const std::array<std::uint8_t, 4> one_colour = {200, 30, 40, 255};
const std::array<std::uint8_t, 4> three_colour = {20, 40, 220, 255};

// "%02x" pads to two digits, so a byte of 10 gives "0a" and the 16 bytes of an MD5 give 32
// characters; the third char of pair holds the terminator.
std::string md5_hex(const std::string& text) {
  std::string hex;
  for (std::uint8_t byte : md5(text)) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Needs at least four bytes of pixels and does not check for them; the tests assert that there is
// an image before they call it.
std::array<std::uint8_t, 4> first_pixel(const VLMImage& image) {
  return {image.pixels[0], image.pixels[1], image.pixels[2], image.pixels[3]};
}

std::string fixture_bytes(const std::string& relative) {
  std::ifstream in(fixture("avatar-accounts") / relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AvatarNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    client().control("POST", "/_fake/seed", {{"dir", fixture("avatar-accounts").string()}});
    VLMAvatarSettings settings;
    settings.gravatar_address = process().base_url();
    VLMAvatarSettings::set_shared(settings);
  }
  // The order matters: the queue is drained first so that no source still runs while the accounts'
  // tables go. The callback of remove_account refers to the local promise, so each removal is
  // waited for before that promise leaves scope. The three addresses are removed whether or not
  // the test stored them.
  void TearDown() override {
    queue_.wait_until_all_operations_are_finished();
    for (const char* mail : {"one@example.org", "two@example.org", "three@example.org"}) {
      std::promise<void> done;
      VLMGoogleServiceTables::remove_account(mail, [&] { done.set_value(); });
      done.get_future().wait();
    }
    VLMAvatarSettings::set_shared(VLMAvatarSettings{});
    StoredAccountNetTest::TearDown();
  }

  // The end block is set before the operation is queued so that a quick end is not missed. The
  // promise is shared because the function returns once the 60 seconds run out, while the block
  // may still fire later. A result that is not a VLMIconFetchPtr comes back as nullptr, which the
  // tests catch with ASSERT_TRUE.
  template <class Op>
  VLMIconFetchPtr run(const std::shared_ptr<Op>& op) {
    auto ended = std::make_shared<std::promise<void>>();
    op->set_end_block([ended](VLMBaseOperation&) { ended->set_value(); });
    queue_.add_operation(op);
    EXPECT_EQ(ended->get_future().wait_for(60s), std::future_status::ready) << "the source hung";
    return op->result().template as<VLMIconFetchPtr>().value_or(nullptr);
  }

  // The fake's photo link of a contact of an account, as the contacts feed gives it.
  std::string photo_link(const std::string& account, const std::string& id) {
    return process().base_url() + "/m8/feeds/photos/media/" + url_encode(account) + "/" + id;
  }
  // Adds a contact on each call, even for a mail already stored; this is how one mail gets several
  // links.
  void store_contact(const std::string& mail, const std::optional<std::string>& link) {
    stack().perform_sync([&](nova::data::Transaction& t) {
      VLMContact contact = VLMContact::create(t);
      contact.set_mail(mail);
      contact.set_photoLink(link);
    });
  }
  void clear_contacts() {
    stack().perform_sync([](nova::data::Transaction& t) {
      for (VLMContact contact : VLMContact::fetch(t, VLMContact::request())) t.delete_object(contact.object());
    });
  }

  VLMIconFetchPtr gmail_source(const std::string& mail) {
    auto op = std::make_shared<VLMIconGmailOperation>();
    auto shadow = std::make_shared<VLMIconShadow>();
    shadow->mail = mail;
    op->mail_icon = shadow;
    return run(op);
  }
  std::vector<std::string> photo_paths() {
    std::vector<std::string> paths;
    for (const auto& request : requests()) {
      if (request.value("api_method", "") == "contacts.photos.get") paths.push_back(request.value("path", ""));
    }
    return paths;
  }

  nova::OperationQueue queue_{"avatar-net-test", 1};
};

TEST_F(AvatarNetTest, GravatarAsksTheHashOfTheNormalisedMailWithoutCredentials) {
  struct Case {
    const char* mail;
    const char* hashed;
  };
  // The outer spaces and the capitals must be gone before hashing, and the second case shows that
  // lower-casing reaches beyond ASCII. The outcome still carries the mail as it was given.
  for (const Case& c : {Case{" Ann@Example.ORG ", "ann@example.org"}, Case{"Élodie@Example.org", "élodie@example.org"}}) {
    SCOPED_TRACE(c.mail);
    client().control("DELETE", "/_fake/requests");
    auto op = std::make_shared<VLMIconGravatarOperation>();
    op->mail = c.mail;
    VLMIconFetchPtr outcome = run(op);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->mail, c.mail);
    EXPECT_EQ(outcome->icon_type, icon_module_type::icon_gravatar);
    ASSERT_TRUE(outcome->image);
    EXPECT_EQ(first_pixel(*outcome->image), (std::array<std::uint8_t, 4>{240, 200, 0, 255}));
    const auto log = requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value("path", ""), "/avatar/" + md5_hex(c.hashed));
    // d=404 asks the service for a 404 in place of a default picture, so an unknown mail yields no
    // image.
    EXPECT_EQ(log[0].value("query", ""), "s=256&d=404");
    EXPECT_FALSE(log[0].at("headers").contains("Authorization"));
  }
}

TEST_F(AvatarNetTest, GravatarTakesOnlyASuccessfulPicture) {
  httplib::Server server;
  std::atomic<int> status{404};
  const std::string png = fixture_bytes("pictures/one.png");
  // The same picture goes out with each status, so only the status can decide: 404 and 500 must
  // give no image, 200 must give one. The status is atomic because the handler runs on a server
  // thread.
  server.Get(R"(/avatar/.*)", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status.load();
    res.set_content(png, "image/png");
  });
  LoopbackHttpServer stub(server);
  stub.start();
  for (int answer : {404, 500, 200}) {
    SCOPED_TRACE(answer);
    status = answer;
    auto op = std::make_shared<VLMIconGravatarOperation>();
    op->mail = "nobody@example.org";
    VLMAvatarSettings settings;
    settings.gravatar_address = "http://127.0.0.1:" + std::to_string(stub.port());
    VLMAvatarSettings::set_shared(settings);
    VLMIconFetchPtr outcome = run(op);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(static_cast<bool>(outcome->image), answer == 200);
  }
  stub.stop();
}

TEST_F(AvatarNetTest, GmailAsksEachAccountForItsOwnPhotoAndSkipsTheOneAfterAFind) {
  store_account("one@example.org", 0);
  store_account("two@example.org", 1);
  store_account("three@example.org", 2);
  struct Case {
    const char* what;
    std::string third_link;
    std::array<std::uint8_t, 4> colour;
    std::string account;
  };
  // In both cases account one finds its photo, two is then skipped although it has a link, and
  // three is asked. A photo from three replaces the first, so the first case ends in three's
  // colour; when three has none, one's photo stays. Either way two requests are logged.
  const Case cases[] = {
      {"the third has a photo", photo_link("three@example.org", "pat"), three_colour, "three@example.org"},
      {"the third has none", photo_link("three@example.org", "nophoto"), one_colour, "one@example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // store_contact only adds, so the links of the previous case have to go first.
    clear_contacts();
    client().control("DELETE", "/_fake/requests");
    store_contact(pat, photo_link("one@example.org", "pat"));
    store_contact(pat, photo_link("two@example.org", "pat"));
    store_contact(pat, c.third_link);
    VLMIconFetchPtr outcome = gmail_source(pat);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->icon_type, icon_module_type::icon_gmail);
    EXPECT_EQ(outcome->mail, pat);
    ASSERT_TRUE(outcome->image);
    EXPECT_EQ(first_pixel(*outcome->image), c.colour);
    EXPECT_EQ(outcome->gmail_mail, c.account);
    const auto asked = photo_paths();
    ASSERT_EQ(asked.size(), 2u);  // the second account is skipped
    EXPECT_NE(asked[0].find("one%40example.org"), std::string::npos);
    EXPECT_NE(asked[1].find("three%40example.org"), std::string::npos);
  }
}

TEST_F(AvatarNetTest, GmailUsesNoOtherAccountsLinkAndSendsNoCredentialsElsewhere) {
  store_account("one@example.org", 0);
  httplib::Server server;
  std::mutex mutex;
  std::vector<bool> authorized;
  const std::string png = fixture_bytes("pictures/three.png");
  server.Get(R"(/photos/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    authorized.push_back(req.has_header("Authorization"));
    res.set_content(png, "image/png");
  });
  LoopbackHttpServer stub(server);
  stub.start();

  // Another account's link, and empty links: nothing is asked, nothing found.
  store_contact(pat, photo_link("two@example.org", "pat"));
  store_contact(pat, "");
  VLMIconFetchPtr outcome = gmail_source(pat);
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->image);
  EXPECT_FALSE(outcome->gmail_mail);
  EXPECT_TRUE(photo_paths().empty());

  // The account's own link on another loopback port: fetched, but without its token.
  store_contact(pat, "http://127.0.0.1:" + std::to_string(stub.port()) + "/photos/one%40example.org/pat");
  outcome = gmail_source(pat);
  ASSERT_TRUE(outcome && outcome->image);
  EXPECT_EQ(first_pixel(*outcome->image), three_colour);
  EXPECT_EQ(outcome->gmail_mail, "one@example.org");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(authorized, std::vector<bool>{false});
  }
  stub.stop();
}

TEST_F(AvatarNetTest, NoEnabledAccountGivesAnOutcomeWithoutPhoto) {
  store_contact(pat, photo_link("one@example.org", "pat"));
  // The link is there but no account is stored to ask with, so the outcome exists with neither
  // image nor account.
  VLMIconFetchPtr outcome = gmail_source(pat);
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->image);
  EXPECT_FALSE(outcome->gmail_mail);
  EXPECT_TRUE(photo_paths().empty());
}

TEST_F(AvatarNetTest, ASenderKnownOnlyToTheAvatarServiceGetsItsPictureAfterTheNotification) {
  ScratchFolder scratch;
  auto sources = std::make_shared<VLMIconSources>();
  sources->address_book = std::make_shared<VCardFolderAddressBook>(scratch.path() / "contacts");
  NotificationCenter center;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> posted;
  ObserverToken token = center.add_observer(VLMIconManager::icon_downloaded_noty, nullptr, [&](const Notification& n) {
    std::lock_guard lock(mutex);
    if (const auto* mail = n.value<std::string>("mail")) posted.push_back(*mail);
    cv.notify_all();
  });
  auto manager = std::make_unique<VLMIconManager>();
  manager->sources = sources;
  manager->notification_center = &center;
  ASSERT_FALSE(manager->activate(scratch.path() / "Icons"));

  std::promise<VLMGetIconResultPtr> first;
  manager->get_icon(alice_mail, "Alice Example", false, true, [&](VLMGetIconResultPtr r) { first.set_value(r); });
  VLMGetIconResultPtr initials = first.get_future().get();
  ASSERT_TRUE(initials);
  // ir_person is true for this first answer and false once the downloaded picture is used, so the
  // two checks tell the answers apart.
  EXPECT_TRUE(initials->ir_person);
  {
    std::unique_lock lock(mutex);
    // Waits for the list to be filled and not just for a wake-up, so a notification posted before
    // this line still counts.
    ASSERT_TRUE(cv.wait_for(lock, 60s, [&] { return !posted.empty(); })) << "no icon_downloaded_noty";
    EXPECT_EQ(posted, std::vector<std::string>{alice_mail});
  }
  std::promise<VLMGetIconResultPtr> second;
  manager->get_icon(alice_mail, "Alice Example", false, false, [&](VLMGetIconResultPtr r) { second.set_value(r); });
  VLMGetIconResultPtr real = second.get_future().get();
  ASSERT_TRUE(real);
  EXPECT_FALSE(real->ir_person);
  std::optional<VLMGetIconResultPtr> cached = manager->gir_cache.object_for_key(alice_mail);
  ASSERT_TRUE(cached);
  ASSERT_TRUE((*cached)->ir_image);
  EXPECT_EQ((*cached)->ir_image->width, 32);
  EXPECT_EQ((*cached)->ir_image->height, 32);
  ASSERT_TRUE((*cached)->ir_path);
  EXPECT_EQ((*cached)->ir_path->parent_path().filename(), "Gravatar");
  // One request covers both calls: the second is answered from what the first one fetched.
  EXPECT_EQ(count_requests("avatar.get"), 1);
  // The manager was given a plain pointer to center, so it is destroyed while center still exists.
  manager.reset();
}

}  // namespace
}  // namespace nova::test

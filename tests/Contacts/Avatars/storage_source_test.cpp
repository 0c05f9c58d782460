#include "AvatarFixture.h"
#include "Contacts/Avatars/Sources/VLMIconStorageOperation.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "Contacts/Avatars/VLMIconImageFile.h"
#include "support/TestPaths.h"

#include <condition_variable>
#include <set>
#include <map>
#include <mutex>

namespace {

using namespace std::chrono_literals;

std::string storage_png_bytes(std::array<std::uint8_t, 4> rgba) {
  const std::vector<std::uint8_t> data = *plain_image(48, 48, rgba)->png_data();
  return std::string(data.begin(), data.end());
}

const std::array<std::uint8_t, 4> service_colour = {10, 120, 200, 255};
const std::array<std::uint8_t, 4> builtin_colour = {250, 200, 0, 255};
const std::array<std::uint8_t, 4> corporate_colour = {0, 160, 60, 255};

// What the stub answers for one domain.
struct Answer {
  int status = 200;
  std::string body;
  bool hang = false;  // never answers (until the test ends)
};

struct Request {
  std::string domain_body;
  httplib::Headers headers;
  std::string body;
};

// The icon service on loopback, the built-in table of the fixture, and a source run.
class StorageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Post("/api/big", [this](const httplib::Request& req, httplib::Response& res) {
      std::string domain;
      try {
        domain = nlohmann::json::parse(req.body).at("domain").get<std::string>();
      } catch (...) {
      }
      Answer answer;
      {
        std::unique_lock lock(mutex_);
        requests_.push_back({domain, req.headers, req.body});
        if (auto found = answers_.find(domain); found != answers_.end()) answer = found->second;
        if (answer.hang) released_.wait(lock, [this] { return released_flag_; });
      }
      res.status = answer.status;
      if (!answer.body.empty()) res.set_content(answer.body, "application/octet-stream");
    });
    loopback_.start();
    settings_.icon_service_address = loopback_.url("");
    while (!settings_.icon_service_address.empty() && settings_.icon_service_address.back() == '/') {
      settings_.icon_service_address.pop_back();
    }
    settings_.credential_header = "abcdefg12345";
    settings_.credential_user = "abcdefg_hijklmnopq";
    settings_.credential_secret = "abcdefg_1hijklmnopqr";
    settings_.request_timeout = 300ms;  // only the hanging answer ever reaches it
  }
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      released_flag_ = true;
    }
    released_.notify_all();
    queue_.wait_until_all_operations_are_finished();
    loopback_.stop();
  }

  void answer(const std::string& domain, Answer a) {
    std::lock_guard lock(mutex_);
    answers_[domain] = std::move(a);
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> asked_domains() {
    std::vector<std::string> domains;
    for (const Request& r : requests()) domains.push_back(r.domain_body);
    return domains;
  }

  VLMIconFetchPtr run(const std::string& mail, std::optional<VLMAvatarSettings> settings = std::nullopt) {
    auto op = std::make_shared<VLMIconStorageOperation>();
    op->mail = mail;
    op->custom_icons = icons_;
    op->settings = settings.value_or(settings_);
    run_to_end(queue_, op);
    EXPECT_FALSE(op->error());
    VLMIconFetchPtr outcome = op->result().as<VLMIconFetchPtr>().value_or(nullptr);
    EXPECT_TRUE(outcome);
    return outcome;
  }

  static bool has_colour(const VLMIconFetchPtr& outcome, std::array<std::uint8_t, 4> rgba) {
    return outcome && outcome->image && pixel_at(*outcome->image, 0, 0) == rgba;
  }

  httplib::Server server_;
  nova::test::LoopbackHttpServer loopback_{server_};
  VLMAvatarSettings settings_;
  std::shared_ptr<const VLMCustomIcons> icons_ = std::make_shared<VLMCustomIcons>(
      std::vector<VLMCustomIcons::Entry>{{"acme", "acme."}, {"corporate", "google.com"}},
      [](const std::string& name) -> std::shared_ptr<const VLMImage> {
        if (name == "acme") return plain_image(48, 48, builtin_colour);
        if (name == "corporate") return plain_image(48, 48, corporate_colour);
        return nullptr;
      });
  nova::OperationQueue queue_{"storage-test", 1};

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool released_flag_ = false;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
};

TEST_F(StorageSourceTest, TheRequestCarriesTheJsonBodyAndTheCredential) {
  answer("example.com", {200, storage_png_bytes(service_colour)});
  VLMIconFetchPtr outcome = run("ann@example.com");

  ASSERT_EQ(requests().size(), 1u);  // two labels: no parent domain
  const Request r = requests()[0];
  EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json; charset=utf-8");
  ASSERT_NE(r.headers.find("abcdefg12345"), r.headers.end());
  EXPECT_EQ(r.headers.find("abcdefg12345")->second, "YWJjZGVmZ19oaWprbG1ub3BxOmFiY2RlZmdfMWhpamtsbW5vcHFy");
  EXPECT_EQ(r.headers.find("Content-Length")->second, std::to_string(r.body.size()));
  EXPECT_EQ(nlohmann::json::parse(r.body), (nlohmann::json{{"domain", "example.com"}, {"version", 1}}));

  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->icon_type, icon_module_type::icon_storage);
  EXPECT_EQ(outcome->mail, "ann@example.com");
  EXPECT_EQ(outcome->domain, "example.com");
  EXPECT_TRUE(has_colour(outcome, service_colour));
}

TEST_F(StorageSourceTest, AParentDomainAnswerWinsAndATimedOutOneLetsTheWholeDomainBeAsked) {
  answer("example.net", {200, storage_png_bytes(service_colour)});
  answer("mail.example.net", {200, storage_png_bytes(builtin_colour)});
  VLMIconFetchPtr outcome = run("bob@mail.example.net");
  EXPECT_EQ(asked_domains(), std::vector<std::string>{"example.net"});
  EXPECT_EQ(outcome->domain, "example.net");
  EXPECT_TRUE(has_colour(outcome, service_colour));

  answer("example.org", {200, "", true});
  answer("mail.example.org", {200, storage_png_bytes(service_colour)});
  outcome = run("bob@mail.example.org");
  EXPECT_EQ(asked_domains(), (std::vector<std::string>{"example.net", "example.org", "mail.example.org"}));
  EXPECT_EQ(outcome->domain, "mail.example.org");
  EXPECT_TRUE(has_colour(outcome, service_colour));
}

TEST_F(StorageSourceTest, AnswersWithoutAnIconLeaveTheBuiltInOneOrNone) {
  struct Case {
    const char* what;
    Answer answer;  // for both domains
    std::optional<std::string> domain;
    bool builtin;
  };
  const Case cases[] = {
      {"empty bodies", {200, ""}, "news.acme.org", true},
      {"an error page", {500, "<html>Internal Server Error</html>"}, "news.acme.org", true},
      {"a 404 with a picture", {404, storage_png_bytes(service_colour)}, "news.acme.org", true},
      {"a body that is no picture", {200, "<html>no icon</html>"}, "acme.org", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer("acme.org", c.answer);
    answer("news.acme.org", c.answer);
    VLMIconFetchPtr outcome = run("ann@news.acme.org");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->domain, c.domain);
    EXPECT_EQ(has_colour(outcome, builtin_colour), c.builtin);
    if (!c.builtin) EXPECT_FALSE(outcome->image);
  }
}

TEST_F(StorageSourceTest, WithoutSettingsNothingIsSentAndTheBuiltInIconStillApplies) {
  for (auto unset : {&VLMAvatarSettings::icon_service_address, &VLMAvatarSettings::credential_header,
                     &VLMAvatarSettings::credential_user, &VLMAvatarSettings::credential_secret}) {
    VLMAvatarSettings partial = settings_;
    partial.*unset = "";
    VLMIconFetchPtr outcome = run("ann@news.acme.org", partial);
    EXPECT_EQ(outcome->domain, "news.acme.org");
    EXPECT_TRUE(has_colour(outcome, builtin_colour));
  }
  VLMAvatarSettings plain_http = settings_;
  plain_http.icon_service_address = "http://icons.example.com";
  VLMIconFetchPtr outcome = run("ann@example.com", plain_http);
  EXPECT_FALSE(outcome->domain);
  EXPECT_FALSE(outcome->image);
  EXPECT_TRUE(requests().empty());
}

TEST_F(StorageSourceTest, AMailWithoutOneDomainAsksNothing) {
  for (const char* mail : {"no-at-sign", "a@b@example.com"}) {
    VLMIconFetchPtr outcome = run(mail);
    EXPECT_FALSE(outcome->domain);
    EXPECT_FALSE(outcome->image);
  }
  EXPECT_TRUE(requests().empty());
}

TEST_F(StorageSourceTest, TheLogHoldsNeitherCredentialPart) {
  nova::test::LogCapture log;
  answer("example.org", {200, "", true});  // times out: the failed step is logged
  answer("mail.example.org", {500, "<html>down</html>"});
  run("bob@mail.example.org");
  const std::string text = log.text();
  EXPECT_NE(text.find("op_error"), std::string::npos) << text;
  EXPECT_EQ(text.find(settings_.credential_user), std::string::npos);
  EXPECT_EQ(text.find(settings_.credential_secret), std::string::npos);
  EXPECT_EQ(text.find("YWJjZGVmZ19oaWprbG1ub3BxOmFiY2RlZmdfMWhpamtsbW5vcHFy"), std::string::npos);
}

// The built-in table's own rules, over the fixture table and the shipped list.
TEST_F(StorageSourceTest, BuiltInIconsSkipTheProviderAndTheCommercialCountryDomains) {
  struct Case {
    const char* mail;
    std::optional<std::string> domain;
    std::array<std::uint8_t, 4> colour;
  };
  const Case cases[] = {
      {"news@mail.acme.com", "mail.acme.com", builtin_colour},
      {"news@acme.co.uk", std::nullopt, {}},
      {"news@acme.com.au", std::nullopt, {}},
      {"no-reply@accounts.google.com", "accounts.google.com", corporate_colour},
      {"someone@accounts.google.com", std::nullopt, {}},
      {"someone@google.com", std::nullopt, {}},
      {"someone@acme.gmail.com", std::nullopt, {}},
      {"someone@elsewhere.org", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mail);
    std::optional<VLMStorageIconDomain> found = icons_->domain_icon_for_mail(c.mail);
    ASSERT_EQ(found.has_value(), c.domain.has_value());
    if (!found) continue;
    EXPECT_EQ(found->domain, *c.domain);
    EXPECT_EQ(pixel_at(*found->image, 0, 0), c.colour);
  }
}

TEST_F(StorageSourceTest, TheBuiltInTableWarnsOfMissingImagesAndRepeatedFragments) {
  nova::test::LogCapture log;
  VLMCustomIcons table({{"acme", "acme."}, {"gone", "gone."}, {"other", "acme."}},
                       [](const std::string& name) -> std::shared_ptr<const VLMImage> {
                         if (name == "gone") return nullptr;
                         return plain_image(48, 48, name == "acme" ? builtin_colour : service_colour);
                       });
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(pixel_at(*table.icon_for_domain("x.acme.net"), 0, 0), builtin_colour);
  EXPECT_FALSE(table.icon_for_domain(std::nullopt));
  EXPECT_FALSE(table.icon_for_domain("ACME.net"));  // fragments are matched as written
  const std::string text = log.text();
  EXPECT_NE(text.find("missing image for gone"), std::string::npos);
  EXPECT_NE(text.find("image already present for acme."), std::string::npos);
}

TEST(BuiltInDomainIcons, TheShippedListHas37FragmentsOver32ShippedImages) {
  const auto& entries = VLMCustomIcons::builtin_entries();
  EXPECT_EQ(entries.size(), 37u);
  std::set<std::string> images, fragments;
  for (const auto& entry : entries) {
    images.insert(entry.image_name);
    EXPECT_TRUE(fragments.insert(entry.fragment).second) << entry.fragment;
    const auto file = nova::test::source_dir() / "Resources" / "Images" / "Domains" / (entry.image_name + ".png");
    EXPECT_TRUE(vlm_read_icon_image(file)) << file;
  }
  EXPECT_EQ(images.size(), 32u);
}

}  // namespace

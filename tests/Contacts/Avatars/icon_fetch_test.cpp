#include "AvatarFixture.h"
#include "Contacts/Avatars/VLMIconImageFile.h"
#include "Platform/Data/StoreError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using IconFetchTest = AvatarFixture;
using type = icon_module_type;

const std::string mail = "ann@example.org";

std::optional<VLMSaveIconData> data_of(const VLMIconFetchOperation& op) { return op.result().as<VLMSaveIconData>(); }

bool is_store_cancel(const std::optional<VLMError>& error) {
  return error && error->domain() == nova::data::store_error_domain &&
         error->code() == static_cast<int>(nova::data::StoreErrorCode::cancelled);
}

TEST_F(IconFetchTest, AContactsPictureIsSavedAloneAndRecorded) {
  put_record(mail, {0, 0, 0, 0, 0});
  sources->scripts[type::icon_contacts] = picture(plain_image(32, 32));
  sources->scripts[type::icon_gravatar] = picture(plain_image(64, 64));

  auto op = fetch(" Ann@Example.org ");
  EXPECT_FALSE(op->error());
  EXPECT_EQ(sources->asked(), std::vector<type>{type::icon_contacts});
  EXPECT_EQ(sources->mails(), std::vector<std::string>{mail});
  ASSERT_TRUE(data_of(*op));
  EXPECT_EQ(data_of(*op)->mail, mail);
  EXPECT_TRUE(data_of(*op)->saved);
  EXPECT_EQ(record(mail), (IconRow{2, 1, 0, 0, 0}));

  std::shared_ptr<const VLMImage> saved = vlm_read_icon_image(saved_path(mail, type::icon_contacts));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 32);
  EXPECT_EQ(saved->height, 32);

  // The lookup now answers that file.
  VLMGetIconResultPtr found = lookup(mail);
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->ir_person);
  EXPECT_EQ(found->ir_path, saved_path(mail, type::icon_contacts));
}

TEST_F(IconFetchTest, ATooLittlePictureStopsTheSourcesAndSavesNothing) {
  nova::test::LogCapture log;
  put_record(mail, {0, 0, 0, 0, 0});
  sources->scripts[type::icon_contacts] = picture(plain_image(20, 20));
  sources->scripts[type::icon_gmail] = picture(plain_image(64, 64), "me@gmail.com");

  auto op = fetch(mail);
  EXPECT_FALSE(op->error());
  EXPECT_EQ(sources->asked(), std::vector<type>{type::icon_contacts});
  EXPECT_EQ(record(mail), (IconRow{2, 0, 0, 0, 0}));
  ASSERT_TRUE(data_of(*op));
  EXPECT_FALSE(data_of(*op)->saved);
  EXPECT_NE(log.text().find("too little icon " + mail), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(saved_path(mail, type::icon_contacts)));
}

TEST_F(IconFetchTest, PicturesAreCheckedByEachEdgeAndStretchedToTheSquare) {
  struct Case {
    int width, height;
    bool saved;
  };
  const Case cases[] = {{32, 32, true}, {64, 32, true}, {31, 200, false}, {200, 31, false}, {256, 256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::filesystem::remove_all(icons / "Gravatar");
    put_record(mail, {2, 0, 0, 0, 0});
    sources->scripts[type::icon_gravatar] = picture(plain_image(c.width, c.height));
    auto op = fetch(mail);
    ASSERT_TRUE(data_of(*op));
    EXPECT_EQ(data_of(*op)->saved, c.saved);
    EXPECT_EQ(record(mail), (IconRow{2, 0, 0, c.saved ? 1 : 0, 0}));
    std::shared_ptr<const VLMImage> saved = vlm_read_icon_image(saved_path(mail, type::icon_gravatar));
    EXPECT_EQ(static_cast<bool>(saved), c.saved);
    if (saved) {
      EXPECT_EQ(saved->width, 32);
      EXPECT_EQ(saved->height, 32);
      EXPECT_EQ(pixel_at(*saved, 31, 31), (std::array<std::uint8_t, 4>{200, 30, 40, 255}));
    }
  }
}

TEST_F(IconFetchTest, EachSourceSavesInItsOwnFolder) {
  struct Case {
    type source;
    SourceScript script;
    std::filesystem::path expected;
    IconRow row;
  };
  const std::string gmail_account = "me@gmail.com";
  const Case cases[] = {
      {type::icon_gmail, picture(plain_image(48, 48), gmail_account),
       saved_path(mail, type::icon_gmail, gmail_account), {2, 0, 1, 0, 0}},
      {type::icon_gravatar, picture(plain_image(48, 48)), saved_path(mail, type::icon_gravatar),
       {2, 0, 0, 1, 0}},
      {type::icon_storage, picture(plain_image(48, 48), std::nullopt, "example.org"),
       saved_path(mail, type::icon_storage, std::nullopt, "example.org"), {2, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(raw_value(c.source));
    put_record(mail, {2, 1, 0, 0, 0});  // a second run overwrites every flag
    sources->scripts.clear();
    sources->clear();
    sources->scripts[c.source] = c.script;
    auto op = fetch(mail);
    EXPECT_FALSE(op->error());
    EXPECT_EQ(sources->asked().back(), c.source);
    EXPECT_TRUE(std::filesystem::exists(c.expected));
    EXPECT_EQ(record(mail), c.row);
  }
  EXPECT_EQ(saved_path(mail, type::icon_gmail, gmail_account).parent_path().parent_path(), icons / "Gmail");
  // Every mail of the domain shares its icon.
  put_record("bob@example.org", {2, 0, 0, 0, 1});
  VLMGetIconResultPtr shared = lookup("bob@example.org");
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->ir_path, saved_path(mail, type::icon_storage, std::nullopt, "example.org"));
}

TEST_F(IconFetchTest, SourcesThatFailOrFindNothingLetTheNextOneAnswer) {
  put_record(mail, {0, 0, 0, 0, 0});
  sources->scripts[type::icon_contacts] = answer(SourceAnswer::failure);
  sources->scripts[type::icon_gmail] = answer(SourceAnswer::nothing);
  sources->scripts[type::icon_gravatar] = answer(SourceAnswer::failure);
  sources->scripts[type::icon_storage] = picture(plain_image(32, 32), std::nullopt, "example.org");
  auto op = fetch(mail);
  EXPECT_FALSE(op->error()) << "source errors stay inside their source";
  EXPECT_EQ(sources->asked(),
            (std::vector<type>{type::icon_contacts, type::icon_gmail, type::icon_gravatar, type::icon_storage}));
  EXPECT_EQ(record(mail), (IconRow{2, 0, 0, 0, 1}));

  // Nothing anywhere: recorded as fetched with no source.
  sources->scripts.clear();
  op = fetch(mail);
  EXPECT_FALSE(op->error());
  ASSERT_TRUE(data_of(*op));
  EXPECT_FALSE(data_of(*op)->saved);
  EXPECT_EQ(data_of(*op)->mail, mail);
  EXPECT_EQ(record(mail), (IconRow{2, 0, 0, 0, 0}));
}

TEST_F(IconFetchTest, AMailWithoutRecordChangesNothing) {
  sources->scripts[type::icon_contacts] = picture(plain_image(32, 32));
  auto op = fetch(mail);
  EXPECT_FALSE(op->error());
  EXPECT_FALSE(op->result().has_value());
  EXPECT_TRUE(sources->asked().empty());
  EXPECT_EQ(record_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(icons / "Contact"));
}

TEST_F(IconFetchTest, ACancelledDiskStepLeavesTheRecordTakenAndEndsWithTheStoreCancel) {
  put_record(mail, {2, 0, 0, 1, 0});
  sources->scripts[type::icon_contacts] = answer(SourceAnswer::cancel);
  sources->scripts[type::icon_gmail] = picture(plain_image(32, 32), "me@gmail.com");
  auto op = fetch(mail);
  EXPECT_TRUE(is_store_cancel(op->error())) << (op->error() ? op->error()->text() : "no error");
  EXPECT_FALSE(op->result().has_value());
  EXPECT_EQ(sources->asked(), std::vector<type>{type::icon_contacts});
  EXPECT_EQ(record(mail), (IconRow{1, 0, 0, 1, 0}));
  // Taken but not finished: the lookup answers the initials.
  VLMGetIconResultPtr result = lookup(mail, "ann");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ir_person);
}

TEST_F(IconFetchTest, MissingSettingsFailWithInvalidInput) {
  put_record(mail, {0, 0, 0, 0, 0});
  auto op = std::make_shared<VLMIconFetchOperation>();
  op->icon_path = icons;
  op->icon_extension = "png";
  op->force_mail = mail;
  op->sources = sources;
  run_to_end(queue, op);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(operation_error::invalid_input));
  EXPECT_EQ(record(mail), (IconRow{0, 0, 0, 0, 0}));
}

}  // namespace

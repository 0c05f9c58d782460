#include "AvatarFixture.h"
#include "Contacts/Avatars/VLMIconGetDataOperation.h"

#include <gtest/gtest.h>

namespace {

using IconLookupTest = AvatarFixture;

const std::string lookup_mail = "ann@example.org";

TEST_F(IconLookupTest, TheRecordDecidesBetweenTheSavedPictureAndTheInitials) {
  enum class File { none, image, not_image, empty };
  struct Case {
    const char* what;
    std::optional<IconRow> row;  // none: no record yet
    File file;
    bool image, person, path;
  };
  const Case cases[] = {
      {"no record", std::nullopt, File::image, true, true, true},
      {"fetch in progress", IconRow{1, 0, 0, 1, 0}, File::image, true, true, true},
      {"fetched, nothing found", IconRow{2, 0, 0, 0, 0}, File::image, true, true, true},
      {"fetched, file readable", IconRow{2, 0, 0, 1, 0}, File::image, true, false, true},
      {"fetched, file missing", IconRow{2, 0, 0, 1, 0}, File::none, false, false, false},
      {"fetched, file no image", IconRow{2, 0, 0, 1, 0}, File::not_image, false, false, false},
      {"fetched, file empty", IconRow{2, 0, 0, 1, 0}, File::empty, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(icons / "Gravatar");
    stack->perform_sync([](nova::data::Transaction& t) {
      for (VLMIcon icon : VLMIcon::fetch(t, VLMIcon::request())) t.delete_object(icon.object());
    });
    if (c.row) put_record(lookup_mail, *c.row);
    const std::filesystem::path file = saved_path(lookup_mail, icon_module_type::icon_gravatar);
    if (c.file == File::image) write_png(file, plain_image(32, 32));
    std::filesystem::create_directories(file.parent_path());
    if (c.file == File::not_image) nova::test::write_file(file, "<html>not a picture</html>");
    if (c.file == File::empty) nova::test::write_file(file, "");

    VLMGetIconResultPtr result = lookup(lookup_mail, "ann lee");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ir_mail, lookup_mail);
    EXPECT_EQ(static_cast<bool>(result->ir_image), c.image);
    EXPECT_EQ(result->ir_person, c.person);
    EXPECT_EQ(result->ir_path.has_value(), c.path);
    if (c.person) {
      EXPECT_EQ(result->ir_path, person->icon_file_path("ann lee_p_a"));
    } else if (c.path) {
      EXPECT_EQ(result->ir_path, file);
      EXPECT_EQ(result->ir_image->width, 32);
    }
    EXPECT_TRUE(record(lookup_mail)) << "the lookup leaves a record";
  }
}

TEST_F(IconLookupTest, TheFirstLookupCreatesARecordThatNamesNoSource) {
  VLMGetIconResultPtr result = lookup(" Ann@Example.ORG ", "");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ir_person);
  EXPECT_EQ(record("ann@example.org"), (IconRow{0, 0, 0, 0, 0}));
  lookup("ann@example.org", "");
  EXPECT_EQ(record_count(), 1u);
}

TEST_F(IconLookupTest, SourcesArePreferredInTheOrderContactsGmailGravatarStorage) {
  struct Case {
    IconRow row;
    icon_module_type type;
  };
  const Case cases[] = {
      {{2, 1, 0, 1, 0}, icon_module_type::icon_contacts},
      {{2, 0, 1, 1, 1}, icon_module_type::icon_gmail},
      {{2, 0, 0, 1, 1}, icon_module_type::icon_gravatar},
      {{2, 0, 0, 0, 1}, icon_module_type::icon_storage},
  };
  for (const Case& c : cases) {
    put_record(lookup_mail, c.row);
    auto data = std::make_shared<VLMIconGetDataOperation>();
    data->mail = lookup_mail;
    data->user_name = "";
    run_to_end(queue, data);
    VLMIconFetchPtr fetch = data->typed_result().value_or(nullptr);
    ASSERT_TRUE(fetch);
    EXPECT_TRUE(fetch->valid);
    EXPECT_EQ(fetch->icon_type, c.type) << raw_value(c.type);
  }

  // With Contacts and Gravatar pictures both saved, the Contacts one is answered.
  put_record(lookup_mail, {2, 1, 0, 1, 0});
  write_png(saved_path(lookup_mail, icon_module_type::icon_contacts), plain_image(32, 32, {10, 200, 10, 255}));
  write_png(saved_path(lookup_mail, icon_module_type::icon_gravatar), plain_image(32, 32, {10, 10, 200, 255}));
  VLMGetIconResultPtr result = lookup(lookup_mail);
  ASSERT_TRUE(result && result->ir_image);
  EXPECT_EQ(result->ir_path, saved_path(lookup_mail, icon_module_type::icon_contacts));
  EXPECT_EQ(pixel_at(*result->ir_image, 0, 0), (std::array<std::uint8_t, 4>{10, 200, 10, 255}));
}

TEST_F(IconLookupTest, AGmailPictureIsFoundInWhicheverAccountFolderHoldsIt) {
  put_record(lookup_mail, {2, 0, 1, 0, 0});
  std::filesystem::create_directories(icons / "Gmail" / "empty-account");
  write_png(icons / "Gmail" / ".hidden" / (VLMIconManager::file_stem(lookup_mail, false) + ".png"), plain_image(32, 32));
  const std::filesystem::path file = saved_path(lookup_mail, icon_module_type::icon_gmail, "me@gmail.com");
  write_png(file, plain_image(40, 40));

  VLMGetIconResultPtr result = lookup(lookup_mail);
  ASSERT_TRUE(result && result->ir_image);
  EXPECT_EQ(result->ir_path, file);
  EXPECT_FALSE(result->ir_person);

  // Only the hidden folder holds one: it is not looked at.
  std::filesystem::remove(file);
  result = lookup(lookup_mail);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ir_image);
  EXPECT_FALSE(result->ir_person);
}

TEST_F(IconLookupTest, ADomainIconPrefersTheLastTwoLabelsOverTheWholeDomain) {
  const std::string sender = "bob@mail.shop.example";
  put_record(sender, {2, 0, 0, 0, 1});
  const std::filesystem::path whole = saved_path(sender, icon_module_type::icon_storage, std::nullopt, "mail.shop.example");
  const std::filesystem::path parent = saved_path(sender, icon_module_type::icon_storage, std::nullopt, "shop.example");
  write_png(whole, plain_image(32, 32));
  VLMGetIconResultPtr result = lookup(sender);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ir_path, whole);

  write_png(parent, plain_image(32, 32));
  result = lookup(sender);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ir_path, parent);

  // A two-label domain has only its own file.
  put_record("eve@shop.example", {2, 0, 0, 0, 1});
  result = lookup("eve@shop.example");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ir_path, parent);
}

TEST_F(IconLookupTest, TheMonochromeRequestReadsTheBwFile) {
  put_record(lookup_mail, {2, 1, 0, 0, 0});
  write_png(saved_path(lookup_mail, icon_module_type::icon_contacts), plain_image(32, 32));
  VLMGetIconResultPtr result = lookup(lookup_mail, "", true);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ir_image);

  const std::filesystem::path bw = saved_path(lookup_mail, icon_module_type::icon_contacts, std::nullopt, std::nullopt, true);
  EXPECT_EQ(bw.filename().string(), VLMIconManager::file_stem(lookup_mail, false) + "_bw.png");
  write_png(bw, plain_image(32, 32));
  result = lookup(lookup_mail, "", true);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ir_path, bw);

  // The initials of a bw request are the bw ones.
  put_record(lookup_mail, {2, 0, 0, 0, 0});
  result = lookup(lookup_mail, "ann", true);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ir_path, person->icon_file_path("ann_p_a_bw"));
}

TEST_F(IconLookupTest, MissingRequestDataFailsWithInvalidInput) {
  auto without_info = std::make_shared<VLMIconGetOperation>();
  run_to_end(queue, without_info);
  ASSERT_TRUE(without_info->error());
  EXPECT_TRUE(without_info->error()->is(operation_error::invalid_input));

  auto op = std::make_shared<VLMIconGetOperation>();
  auto info = info_for(lookup_mail);
  info->user_name.reset();
  op->icon_info = info;
  run_to_end(queue, op);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(operation_error::invalid_input));
  EXPECT_FALSE(op->typed_result());
  EXPECT_EQ(record_count(), 0u);
}

}  // namespace

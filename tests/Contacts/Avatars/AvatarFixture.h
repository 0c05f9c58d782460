// A store as the default data stack, an icon folder with its initials module, and helpers that
// write avatar records and files, run lookups and fetches, and make plain images.
#pragma once

#include "Contacts/Avatars/VLMGetIconInfo.h"
#include "Contacts/Avatars/VLMIconFetchOperation.h"
#include "Contacts/Avatars/VLMIconGetOperation.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Contacts/Avatars/VLMPersonModuleIcon.h"
#include "Contacts/Avatars/VLMSaveIcon.h"
#include "Core/Caches/VLMImage.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "ScriptedIconSources.h"
#include "Store/StoreFixture.h"
#include "support/OperationFinish.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

// The values of one VLMIcon row: fetched, contact, gmail, gravatar, storage.
struct IconRow {
  int fetched = 0, contact = 0, gmail = 0, gravatar = 0, storage = 0;
  auto tied() const { return std::tie(fetched, contact, gmail, gravatar, storage); }
  friend bool operator==(const IconRow& a, const IconRow& b) { return a.tied() == b.tied(); }
  friend std::ostream& operator<<(std::ostream& out, const IconRow& r) {
    return out << "{fetched " << r.fetched << ", contact " << r.contact << ", gmail " << r.gmail << ", gravatar "
               << r.gravatar << ", storage " << r.storage << "}";
  }
};

// An image of one colour.
inline std::shared_ptr<const VLMImage> plain_image(int width, int height, std::array<std::uint8_t, 4> rgba = {200, 30, 40, 255}) {
  auto image = std::make_shared<VLMImage>();
  image->width = width;
  image->height = height;
  for (int i = 0; i < width * height; ++i) image->pixels.insert(image->pixels.end(), rgba.begin(), rgba.end());
  return image;
}

inline std::array<std::uint8_t, 4> pixel_at(const VLMImage& image, int x, int y) {
  const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Runs an operation on the queue and waits for its end (the cap only catches a hang).
template <class Op>
void run_to_end(nova::OperationQueue& queue, const std::shared_ptr<Op>& op) {
  ASSERT_TRUE(nova::test::finishes(queue, op)) << "the operation hung";
}

class AvatarFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    std::filesystem::create_directories(icons / "Person");
    person->set_path(icons / "Person");
  }
  void TearDown() override {
    queue.wait_until_all_operations_are_finished();
    stack->drain();
    nova::data::Stack::set_default_stack(nullptr);
  }

  // Inserts or changes the record of a mail.
  void put_record(const std::string& mail, IconRow row) {
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMIcon icon = VLMIcon::fetch_one(t, VLMIcon::request().where(nova::data::Key("mail") == mail));
      if (!icon) icon = VLMIcon::create(t);
      icon.set_mail(mail);
      icon.set_fetched(static_cast<std::int16_t>(row.fetched));
      icon.set_contact(static_cast<std::int16_t>(row.contact));
      icon.set_gmail(static_cast<std::int16_t>(row.gmail));
      icon.set_gravatar(static_cast<std::int16_t>(row.gravatar));
      icon.set_storage(static_cast<std::int16_t>(row.storage));
    });
  }

  // The record of a mail, if there is one, and how many records there are.
  std::optional<IconRow> record(const std::string& mail) {
    return stack->perform_read([&](nova::data::Transaction& t) -> std::optional<IconRow> {
      VLMIcon icon = VLMIcon::fetch_one(t, VLMIcon::request().where(nova::data::Key("mail") == mail));
      if (!icon) return std::nullopt;
      return IconRow{icon.fetched(), icon.contact(), icon.gmail(), icon.gravatar(), icon.storage()};
    });
  }
  std::size_t record_count() {
    return stack->perform_read([](nova::data::Transaction& t) { return t.count(VLMIcon::request()); });
  }

  // Where a source's picture of the mail is saved.
  std::filesystem::path saved_path(const std::string& mail, icon_module_type type,
                                   std::optional<std::string> gmail_mail = std::nullopt,
                                   std::optional<std::string> domain = std::nullopt, bool bw = false) {
    VLMIconFetch fetch;
    fetch.mail = mail;
    fetch.icon_type = type;
    fetch.gmail_mail = std::move(gmail_mail);
    fetch.domain = std::move(domain);
    return *VLMIconManager::icon_file_path(icons, "png", fetch, bw);
  }

  static void write_png(const std::filesystem::path& file, const std::shared_ptr<const VLMImage>& image) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<std::uint8_t> data = *image->png_data();
    nova::test::write_file(file, std::string(data.begin(), data.end()));
  }

  std::shared_ptr<VLMGetIconInfo> info_for(const std::string& mail, const std::string& name = "", bool bw = false) {
    auto info = std::make_shared<VLMGetIconInfo>();
    info->mail = mail;
    info->user_name = name;
    info->icon_path = icons;
    info->icon_extension = "png";
    info->person_module = person;
    info->gmail_path = icons / "Gmail";
    info->bw = bw;
    return info;
  }

  // A lookup as the manager runs it; fails the test when it ends without a result.
  VLMGetIconResultPtr lookup(const std::string& mail, const std::string& name = "", bool bw = false) {
    auto op = std::make_shared<VLMIconGetOperation>();
    op->icon_info = info_for(mail, name, bw);
    run_to_end(queue, op);
    EXPECT_FALSE(op->error()) << op->error()->text();
    VLMGetIconResultPtr result = op->typed_result().value_or(nullptr);
    EXPECT_TRUE(result) << "no lookup result for " << mail;
    return result;
  }

  // A fetch as the manager starts it, with the scripted sources.
  std::shared_ptr<VLMIconFetchOperation> fetch(const std::string& mail) {
    auto op = std::make_shared<VLMIconFetchOperation>();
    op->icon_size = 32.0;
    op->icon_path = icons;
    op->icon_extension = "png";
    op->force_mail = mail;
    op->sources = sources;
    run_to_end(queue, op);
    return op;
  }

  std::filesystem::path icons = folder.path() / "home" / "a" / "b" / "Icons";
  std::shared_ptr<VLMPersonModuleIcon> person = std::make_shared<VLMPersonModuleIcon>();
  std::shared_ptr<ScriptedIconSources> sources = std::make_shared<ScriptedIconSources>();
  nova::OperationQueue queue{"avatar-test", 1};
};

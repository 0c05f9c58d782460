// A store, a render folder and an account files folder of their own, and the making of accounts,
// folders, threads, messages and attachments for the render tests. The HTML bodies come from
// the MIME corpus.
#pragma once

#include "Core/Config/VLMConfig.h"
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/StoreFixture.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "support/CorpusHtml.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Points the shared configuration and the HTML manager at folders inside the test's own scratch
// folder, and puts the earlier paths back afterwards. The make and add helpers build a small store
// inside the caller's transaction: an account first, then folders, then a thread that fills itself
// with messages, to which attachments can be added. One counter numbers threads, messages and
// attachments alike, so their ids never repeat within a test. Texts, dates and bodies follow from
// a message's index, which keeps the pages repeatable.
class VLMRenderFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    VLMConfig& config = VLMConfig::shared();
    // The settings belong to shared objects that outlive the test, so their values are kept before
    // the first of them is overwritten.
    saved_render_ = config.app_render_path;
    saved_files_ = config.app_file_path;
    saved_assets_ = VLMHtmlManager::shared().render_assets_path;
    std::filesystem::create_directories(render());
    std::filesystem::create_directories(render() / "Assets");
    config.app_render_path = render().string();
    config.app_file_path = (folder.path() / "Files").string();
    VLMHtmlManager::shared().render_assets_path = (render() / "Assets").string();
  }
  void TearDown() override {
    VLMConfig::shared().app_render_path = saved_render_;
    VLMConfig::shared().app_file_path = saved_files_;
    VLMHtmlManager::shared().render_assets_path = saved_assets_;
    // Dark mode is set to off whatever it was before, so a test that turns it on does not affect
    // the next one.
    set_dark_mode_active(false);
  }

  std::filesystem::path render() const { return folder.path() / "Render"; }

  VLMAccount make_account(nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string("me@example.org"));
    VLMPathUtility::create_account_path(account);
    return account;
  }
  VLMFolder make_folder(nova::data::Transaction& t, const VLMAccount& account, folder_type type, const std::string& path) {
    VLMFolder made = VLMFolder::create(t);
    made.set_account(account);
    made.set_folderType(static_cast<std::int16_t>(type));
    made.set_path(path);
    return made;
  }
  // Either part may be nullopt, which lets a test build an address with only a name, only a mail,
  // or neither.
  VLMAddress make_address(nova::data::Transaction& t, std::optional<std::string> name, std::optional<std::string> mail) {
    VLMAddress address = VLMAddress::create(t);
    address.set_fullName(std::move(name));
    address.set_mail(std::move(mail));
    return address;
  }
  // A thread of `count` messages of the account, a minute apart, each in the given folders.
  VLMThread make_thread(nova::data::Transaction& t, const VLMAccount& account, int count,
                        const std::vector<VLMFolder>& folders) {
    VLMThread thread = VLMThread::create(t);
    thread.set_account(account);
    // The counter is raised before use and shared with the other helpers: a first thread of two
    // messages gives t-1, m-2 and m-3, and an attachment added next is a-4.
    thread.set_gmailThreadId(std::string("t-") + std::to_string(++serial_));
    for (const VLMFolder& f : folders) thread.add_to_folders(f);
    for (int i = 0; i < count; ++i) add_message(t, thread, i, folders);
    return thread;
  }
  // The index decides the content and the counter decides the id. Index 0 gives "snippet 1" and
  // "Sender 1"; account and thread come from the given thread, which must therefore have its
  // account already.
  VLMMessage add_message(nova::data::Transaction& t, const VLMThread& thread, int index,
                         const std::vector<VLMFolder>& folders) {
    VLMMessage message = VLMMessage::create(t);
    message.set_account(thread.account());
    message.set_thread(thread);
    message.set_gmailMessageId(std::string("m-") + std::to_string(++serial_));
    message.set_subject(std::string("Subject of the thread"));
    message.set_snippet(std::string("snippet ") + std::to_string(index + 1));
    // The value counts microseconds, so 60,000,000 is one minute: index 2 is dated two minutes
    // after index 0.
    message.set_date(nova::data::date_from_stored(1'750'000'000'000'000LL + index * 60'000'000LL));
    const auto& bodies = nova::test::corpus_html_bodies();
    // Bodies are reused in turn: with three of them, index 4 takes the second. The check for an
    // empty corpus also keeps the remainder from dividing by zero.
    message.set_html(bodies.empty() ? std::string("<p>body</p>") : bodies[static_cast<std::size_t>(index) % bodies.size()]);
    message.set_from(make_address(t, std::string("Sender ") + std::to_string(index + 1), std::string("s@example.org")));
    message.add_to_to(make_address(t, std::string("Me"), std::string("me@example.org")));
    for (const VLMFolder& f : folders) message.add_to_folders(f);
    return message;
  }
  // An attachment of the message with its stored file (when `content` is given).
  VLMAttachment add_attachment(nova::data::Transaction& t, const VLMMessage& message, const std::string& name,
                               std::int16_t external, std::optional<std::string> content) {
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(message);
    attachment.set_name(name);
    attachment.set_external(external);
    attachment.set_gmailAttachmentId(std::string("a-") + std::to_string(++serial_));
    // Without content there is no stored file and the downloaded flag stays unset, which is how
    // tests get a pending attachment. An empty string still counts as content and makes an empty
    // file. The message is set before this point because the path is worked out from the
    // attachment.
    if (content) {
      std::ofstream(VLMPathUtility::get_attachment_path(attachment), std::ios::binary) << *content;
      attachment.set_downloaded(1);
    }
    return attachment;
  }

 private:
  // Optional because the setting may be absent; restoring then makes it absent again.
  std::optional<std::string> saved_render_;
  std::optional<std::string> saved_files_;
  std::string saved_assets_;
  int serial_ = 0;
};

// A fresh store that the import operations write to, with the files and temporary folders in a
// scratch folder, an account, and helpers that run one import and read back what it stored.
#pragma once

#include "Formats/Import/VLMMessageFileDataOperations.h"
#include "Formats/Import/StoredImport.h"
#include "Formats/support/FormatsFixture.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class VLMImportFixture : public VLMFormatsFixture {
 protected:
  void SetUp() override {
    VLMFormatsFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    stack->perform_sync([&](nova::data::Transaction& t) {
      const VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("user@example.com"));
      // As every account has: its folder in the files folder.
      VLMPathUtility::create_account_path(account);
      account_ref = VLMShadowRef<VLMAccount>(account);
    });
  }
  void TearDown() override {
    nova::data::Stack::set_default_stack(nullptr);
    VLMFormatsFixture::TearDown();
  }

  // A file of the scratch folder (outside the temporary and files folders).
  std::filesystem::path input(const std::string& name, const std::string& content) {
    const std::filesystem::path path = folder.path() / "in" / name;
    std::filesystem::create_directories(path.parent_path());
    nova::test::write_file(path, content);
    return path;
  }

  // Runs the import and waits until it has finished.
  template <class Op>
  std::shared_ptr<Op> run(const std::optional<std::filesystem::path>& path, VLMShadowRef<VLMAccount> on) {
    auto op = std::make_shared<Op>();
    if (path) op->path = path->string();
    op->account = on;
    queue.add_operation(op);
    op->wait_until_finished();
    return op;
  }
  template <class Op>
  std::shared_ptr<Op> run(const std::filesystem::path& path) {
    return run<Op>(path, account_ref);
  }

  // Runs an import that must succeed and reads back what it stored.
  template <class Op>
  nova::test::StoredImport imported(const std::string& name, const std::string& content) {
    const auto op = run<Op>(input(name, content));
    EXPECT_FALSE(op->error()) << op->error()->text();
    const auto thread = op->typed_result();
    EXPECT_TRUE(thread);
    return thread ? nova::test::read_import(*stack, *thread) : nova::test::StoredImport{};
  }

  // Every path below a folder (none when it does not exist).
  static std::vector<std::filesystem::path> tree(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> paths;
    std::error_code ignored;
    if (!std::filesystem::exists(root, ignored)) return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) paths.push_back(entry.path());
    return paths;
  }

  // How many records of each stored kind there are: messages, threads, attachments, addresses.
  std::vector<std::size_t> record_counts() {
    std::vector<std::size_t> counts;
    stack->perform_sync([&](nova::data::Transaction& t) {
      counts = {t.count(VLMMessage::request()), t.count(VLMThread::request()), t.count(VLMAttachment::request()),
                t.count(VLMAddress::request())};
    });
    return counts;
  }

  VLMShadowRef<VLMAccount> account_ref;
  nova::OperationQueue queue{"message-import-test", 1};
};

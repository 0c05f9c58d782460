// Every message of the MIME corpus and of the invitations (mbox files split into their
// messages) and every TNEF file of the TNEF corpus is imported: each gives a thread or one of
// the import's own errors, and leaves no temporary files.
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Import/ImportFixture.h"
#include "support/MimeCorpus.h"
#include "support/TestPaths.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Feeds whole corpora through one import operation and accepts two outcomes for each input: a
// typed result, or one of the listed errors. Each test builds pairs of label and bytes, hands them
// to import_each with its operation type, and compares the threads counted there with the store's
// own count. The store fills up over all imports of a test, so the two numbers agree only if a
// failed import leaves no thread.
class ImportCorpusTest : public VLMImportFixture {
 protected:
  template <class Op>
  void import_each(const std::vector<std::pair<std::string, std::string>>& inputs, std::size_t& threads) {
    for (const auto& [label, bytes] : inputs) {
      SCOPED_TRACE(label);
      const auto op = run<Op>(input("corpus.in", bytes));
      if (const auto error = op->error()) {
        EXPECT_TRUE(error->is(attachment_error::parse_mco_message) || error->is(attachment_error::invalid_mco_attachment) ||
                    error->is(attachment_error::invalid_mco_attachment_data) || error->is(attachment_error::parse_tnef) ||
                    error->is(data_error::invalid_email))
            << error->text();
      } else {
        EXPECT_TRUE(op->typed_result());
        ++threads;
      }
      EXPECT_TRUE(tree(temp()).empty());
    }
  }
};

// Searches all levels below root, and an empty extension takes every regular file. A root that
// does not exist throws from the iterator, which fails the test.
std::vector<fs::path> files_below(const fs::path& root, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting gives the same order of inputs on each run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ImportCorpusTest, MimeMessagesAndInvitationsImportOrFailWithTheirErrors) {
  std::vector<fs::path> sources = nova::test::mime_corpus_files();
  for (const fs::path& invite : files_below(nova::test::fixtures_dir() / "invites", ".eml")) sources.push_back(invite);
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const fs::path& file : sources) {
    const auto messages = nova::test::messages_in(nova::test::read_file(file));
    for (std::size_t i = 0; i < messages.size(); ++i) inputs.emplace_back(file.string() + " #" + std::to_string(i), messages[i]);
  }
  // A floor on the inputs, since a loop over few or no messages would pass having checked little.
  ASSERT_GT(inputs.size(), 150u);
  std::size_t threads = 0;
  import_each<VLMEmlMessageDataOperation>(inputs, threads);
  // Integer division: 151 inputs need at least 76 threads.
  EXPECT_GT(threads, inputs.size() / 2);
  EXPECT_EQ(record_counts()[1], threads);
}

TEST_F(ImportCorpusTest, TnefFilesImportOrFailWithTheirErrors) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const fs::path& file : files_below(nova::test::fixtures_dir() / "tnef-corpus", ".tnef"))
    inputs.emplace_back(file.string(), nova::test::read_file(file));
  ASSERT_FALSE(inputs.empty());
  std::size_t threads = 0;
  import_each<VLMTnefMessageDataOperation>(inputs, threads);
  EXPECT_GT(threads, 0u);
  EXPECT_EQ(record_counts()[1], threads);
}

}  // namespace

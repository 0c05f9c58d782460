// Message files and TNEF files imported beside what the standard readers find in them: Python's
// email package (through reference_mail_reader.py beside this file) for message files, the tnef
// program for TNEF files. Where the reference finds a body the stored message has one, and its
// attachments are the reference's: as many, each of the same size and, where the reference
// names it, of the same name. Sizes count a CRLF line end as one byte, as Python gives text
// parts with LF line ends.
#include "Formats/Import/ImportFixture.h"
#include "Formats/Import/StoredImport.h"
#include "support/TestPaths.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using nova::test::StoredAttachment;
using nova::test::StoredImport;

namespace {

struct ReferenceAttachment {
  std::optional<std::string> name;
  std::size_t size = 0;
};

struct Reference {
  bool body = false;
  std::vector<ReferenceAttachment> attachments;
};

std::size_t lf_size(std::string_view bytes) {
  std::size_t crlf = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos; at = bytes.find("\r\n", at + 2)) ++crlf;
  return bytes.size() - crlf;
}

bool installed(const char* program) {
  gchar* path = g_find_program_in_path(program);
  g_free(path);
  return path != nullptr;
}

// The standard output of the program (found in PATH), or nothing when it did not run or failed.
std::optional<std::string> run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  const gboolean ran = g_spawn_sync(nullptr, args.data(), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                    nullptr, &out, nullptr, &status, nullptr);
  std::optional<std::string> result;
  if (ran && g_spawn_check_wait_status(status, nullptr)) result = std::string(out ? out : "");
  g_free(out);
  return result;
}

// One run of the script over all the files (Python takes a while to start).
std::map<std::string, Reference> python_references(const std::vector<fs::path>& files) {
  const fs::path script = nova::test::source_dir() / "tests/Formats/Import/reference_mail_reader.py";
  std::vector<std::string> argv{"python3", script.string()};
  for (const fs::path& file : files) argv.push_back(file.string());
  const auto out = run(argv);
  std::map<std::string, Reference> references;
  EXPECT_TRUE(out) << "the reference reader failed";
  if (!out) return references;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    const auto json = nlohmann::json::parse(line);
    Reference& reference = references[json.at("file").get<std::string>()];
    reference.body = json.at("body").get<bool>();
    for (const auto& attachment : json.at("attachments")) {
      ReferenceAttachment a;
      if (!attachment.at("name").is_null()) a.name = attachment.at("name").get<std::string>();
      a.size = attachment.at("size").get<std::size_t>();
      reference.attachments.push_back(a);
    }
  }
  return references;
}

// tnef lists the attachments in order, then writes them into the folder, the second file of one
// name as "name.1", the third as "name.2"; the body goes to "reference-body.rtf" (or .html, .txt).
Reference tnef_reference(const fs::path& file, const fs::path& folder) {
  Reference reference;
  const auto list = run({"tnef", "-t", "-f", file.string()});
  fs::create_directories(folder);
  const auto extracted =
      run({"tnef", "-C", folder.string(), "--number-backups", "--save-body=reference-body", "-f", file.string()});
  EXPECT_TRUE(list && extracted) << "tnef failed on " << file;
  if (!list || !extracted) return reference;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().stem() == "reference-body" && entry.file_size() > 0) reference.body = true;
  std::istringstream lines(*list);
  std::map<std::string, int> seen;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find("\t|"));
    const int n = seen[name]++;
    const fs::path saved = folder / (n == 0 ? name : name + "." + std::to_string(n));
    reference.attachments.push_back({name, lf_size(nova::test::read_file(saved))});
  }
  return reference;
}

std::string described(const std::optional<std::string>& name, std::size_t size) {
  return name.value_or("(no name)") + " of " + std::to_string(size) + " bytes";
}

class ReferenceReadersTest : public VLMImportFixture {
 protected:
  template <class Op>
  void expect_as_reference(const fs::path& file, const Reference& reference) {
    SCOPED_TRACE(file.string());
    const StoredImport stored = imported<Op>(file.filename().string(), nova::test::read_file(file));
    if (reference.body) EXPECT_TRUE(!stored.text.empty() || !stored.html.empty()) << "the reference finds a body";
    std::vector<const StoredAttachment*> left;
    for (const StoredAttachment& a : stored.attachments) left.push_back(&a);
    std::vector<std::string> missing, extra;
    for (const ReferenceAttachment& wanted : reference.attachments) {
      const auto found = std::find_if(left.begin(), left.end(), [&](const StoredAttachment* a) {
        return lf_size(a->bytes) == wanted.size && (!wanted.name || a->name == *wanted.name);
      });
      if (found == left.end()) {
        missing.push_back(described(wanted.name, wanted.size));
      } else {
        left.erase(found);
      }
    }
    for (const StoredAttachment* a : left) extra.push_back(described(a->name, lf_size(a->bytes)));
    EXPECT_EQ(missing, std::vector<std::string>()) << "attachments the reference finds and the import has not";
    EXPECT_EQ(extra, std::vector<std::string>()) << "attachments the import has and the reference has not";
  }
};

TEST_F(ReferenceReadersTest, MessageFilesGiveWhatPythonsEmailPackageFinds) {
  if (!installed("python3")) GTEST_SKIP() << "python3 is not installed (scripts/debian-packages.txt lists it)";
  const char* const files[] = {
      "invites/teams-meeting-invite.eml",     // the calendar one more alternative, no disposition
      "invites/cancel-repeat-event.eml",      // the calendar the only alternative
      "invites/single-event.eml",             // body and calendar marked inline
      "invites/message-containing-event.eml",  // the calendar an attachment with a file name
      "mime-corpus/mailparser/resources/eml/rfc/006.eml",        // plain and HTML alternatives marked inline
      "mime-corpus/mailparser/resources/eml/malformed/020.eml",  // a picture known by its content id only
      "mime-corpus/mailparser/resources/eml/thirdparty/019.eml",  // inline pictures and an attachment
      "mime-corpus/mime4j/core/src/test/resources/testmsgs/simple-attachment.msg",
      "mime-corpus/mimekit/UnitTests/TestData/messages/body.7.txt",  // empty pictures and a document
      "hostile-mail/mime-type-without-subtype.eml",
      "hostile-mail/external-body.eml",
  };
  std::vector<fs::path> paths;
  for (const char* name : files) paths.push_back(nova::test::fixtures_dir() / name);
  const auto references = python_references(paths);
  for (const fs::path& file : paths) {
    const auto reference = references.find(file.string());
    ASSERT_NE(reference, references.end()) << file;
    expect_as_reference<VLMEmlMessageDataOperation>(file, reference->second);
  }
}

TEST_F(ReferenceReadersTest, TnefFilesGiveWhatTheTnefProgramExtracts) {
  if (!installed("tnef")) GTEST_SKIP() << "the tnef program is not installed (scripts/debian-packages.txt lists it)";
  const char* const files[] = {
      "tnef-corpus/tnef/tests/files/datafiles/multi-value-attribute.tnef",
      "tnef-corpus/tnef/tests/files/datafiles/long-filename.tnef",
      "tnef-corpus/tnef/tests/files/datafiles/unicode-mapi-attr.tnef",
      "tnef-corpus/tnef/tests/files/datafiles/body.tnef",     // an HTML body
      "tnef-corpus/tnef/tests/files/datafiles/triples.tnef",  // an RTF body, no files
      "hostile-mail/tnef-empty-attachment.tnef",
  };
  int n = 0;
  for (const char* name : files) {
    const fs::path file = nova::test::fixtures_dir() / name;
    const fs::path extracted = folder.path() / "tnef" / std::to_string(n++);
    expect_as_reference<VLMTnefMessageDataOperation>(file, tnef_reference(file, extracted));
  }
}

}  // namespace

// The messages of the MIME corpus copy in tests/fixtures/mime-corpus (real-world, RFC sample and
// deliberately malformed mail, with its licences): every message file of its sources, and the
// messages of a file, which for an mbox file are many.
#pragma once

#include "support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace nova::test {

inline std::vector<std::filesystem::path> mime_corpus_files() {
  const std::filesystem::path corpus = fixtures_dir() / "mime-corpus";
  std::vector<std::filesystem::path> files;
  for (const char* source : {"mailparser", "mime4j", "mimekit"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus / source))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// An mbox file holds many messages, each after a line that starts with "From ".
inline std::vector<std::string> messages_in(const std::string& bytes) {
  if (bytes.rfind("From ", 0) != 0) return {bytes};
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t next = bytes.find("\nFrom ", start);
    const std::size_t end = next == std::string::npos ? bytes.size() : next + 1;
    const std::size_t body = bytes.find('\n', start);
    if (body != std::string::npos && body < end) messages.push_back(bytes.substr(body + 1, end - body - 1));
    start = end;
  }
  return messages;
}

}  // namespace nova::test

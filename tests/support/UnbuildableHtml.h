// The mail of tests/fixtures/html-fuzz (see its README): bodies that trip one of the assertions
// Debian's gumbo is built with, which end the whole process. A test that shows one runs it in a
// death test (EXPECT_EXIT, in the "threadsafe" style, which starts this program again, so that a
// child of a test with threads is sound), ending the child with ended_well: an abort then fails
// its case instead of ending the test program.
#pragma once

#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace nova::test {

struct UnbuildableHtml {
  std::string name;  // the file's
  std::string html;
};

inline std::vector<UnbuildableHtml> unbuildable_html() {
  std::vector<UnbuildableHtml> mail;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures_dir() / "html-fuzz"))
    if (entry.path().extension() == ".html") mail.push_back({entry.path().filename().string(), read_file(entry.path())});
  std::sort(mail.begin(), mail.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return mail;
}

// Ends a death test's child: with 0 when `well`, else with 1 after printing `why` (which the
// failure shows).
[[noreturn]] inline void ended_well(bool well, const std::string& why) {
  if (!well) std::fprintf(stderr, "%s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(well ? 0 : 1);
}

}  // namespace nova::test

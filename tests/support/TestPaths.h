// Where the tests find the checkout, the build and the programs they start. The paths are
// compiled into one source file only, so that a checkout in another folder recompiles that file
// and nothing else.
#pragma once

#include <filesystem>

namespace nova::test {

std::filesystem::path source_dir();       // the checkout
std::filesystem::path shared_dir();       // the shared reference files and corpora beside it
std::filesystem::path fixtures_dir();     // tests/fixtures
std::filesystem::path artifacts_dir();    // build/test-artifacts (screenshots and the like)
std::filesystem::path nova_executable();  // the built nova program
std::filesystem::path google_fake();      // the built loopback Google service

}  // namespace nova::test

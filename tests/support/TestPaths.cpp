/*
 * Turns the path macros set by the build into filesystem paths; the checkout's folders derive from
 * source_dir(), and no function checks that its path exists.
 */
#include "support/TestPaths.h"

namespace nova::test {

std::filesystem::path source_dir() { return NOVA_SOURCE_DIR; }
std::filesystem::path shared_dir() { return source_dir() / ".." / "shared"; }
std::filesystem::path fixtures_dir() { return source_dir() / "tests" / "fixtures"; }
std::filesystem::path artifacts_dir() { return std::filesystem::path(NOVA_BINARY_DIR) / "test-artifacts"; }
std::filesystem::path nova_executable() { return NOVA_EXECUTABLE; }
std::filesystem::path google_fake() { return GOOGLE_FAKE; }

}  // namespace nova::test

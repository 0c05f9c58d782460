// google-fake started on a fresh folder with one account, alice@example.org, and this program
// pointed at it: Google's endpoints, the OAuth client identifier and the account files' folder.
#pragma once

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Config/VLMConfig.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace nova::bench {

struct AliceFake {
  std::unique_ptr<nova::test::FakeProcess> fake;
  std::unique_ptr<nova::test::GoogleClient> client;
};

// Empties `folder` first; the seed goes to folder/seed, account files to folder/Files.
inline AliceFake start_alice_fake(const std::filesystem::path& folder, const std::string& client_id) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "seed");
  std::ofstream(folder / "seed" / "manifest.json") << R"({"accounts": [{"email": "alice@example.org", "name": "Alice"}]})";
  AliceFake started;
  started.fake = std::make_unique<nova::test::FakeProcess>(folder / "seed");
  started.client = std::make_unique<nova::test::GoogleClient>(started.fake->host(), started.fake->port());
  nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at(started.fake->base_url()));
  VLMGmailUtility::client_id = client_id;
  VLMConfig::shared().app_file_path = (folder / "Files").string();
  return started;
}

}  // namespace nova::bench

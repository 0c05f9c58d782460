/*
 * Adds a sender to the address book through the interface dispatcher and checks both results: the
 * person in the desktop's book, and the application that shows the person. Each case empties the
 * book, the recorded calls and the program folder, sets PATH, runs the request and finishes the
 * queued operations before it checks. The started program is a process of its own, so its
 * arguments are waited for as a file.
 */
#include "App/Interface/InterfaceFixture.h"
#include "support/EdsTestBook.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

class InterfaceEdsTest : public VLMInterfaceFixture {
 protected:
  void SetUp() override {
    VLMInterfaceFixture::SetUp();
    eds.clear();
    fs::create_directories(bin);
  }

  // A stand-in for GNOME Contacts on PATH that writes its arguments, one a line, into `arguments`
  // (whole: written aside, then renamed).
  void install_contacts_application() {
    const fs::path program = bin / "gnome-contacts";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments.string() << ".part' && mv '"
                           << arguments.string() << ".part' '" << arguments.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  // The arguments the stand-in was started with; the cap only catches a stand-in never started.
  std::string arguments_written() {
    // At most 2000 waits of 5 ms, so about ten seconds.
    for (int i = 0; i < 2000 && !fs::exists(arguments); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(arguments) ? nova::test::read_file(arguments) : "(never started)";
  }

  nova::test::EdsTestBook eds;
  fs::path bin = files.path() / "bin";
  fs::path arguments = files.path() / "arguments";
  nova::test::ScopedEnvironment env;
};

TEST_F(InterfaceEdsTest, AnAddedSenderGoesIntoTheDesktopBookAndIsShownInTheContactsApplicationWhenInstalled) {
  auto info = request(vlm_action_type::add_to_address_book);
  info->addresses = std::vector<VLMShadowRef<VLMAddress>>{address_ref};

  struct Case {
    const char* what;
    bool installed;
    InterfaceCalls calls;
  };
  const Case cases[] = {
      {"GNOME Contacts installed: it shows the person", true, {}},
      {"not installed: Nova's own window", false, {"contacts window carol@example.com"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leftovers would falsify the next case: exactly one person is expected, and an old arguments
    // file would pass for a new start.
    eds.clear();
    calls.clear();
    fs::remove(arguments);
    fs::remove_all(bin);
    fs::create_directories(bin);
    if (c.installed) install_contacts_application();
    env.set("PATH", c.installed ? bin.string() + ":" + std::string(g_getenv("PATH") ? g_getenv("PATH") : "/usr/bin:/bin")
                                : bin.string());
    ui->run(info);
    finish_operations();
    EXPECT_EQ(calls, c.calls);
    if (c.installed) {
      EXPECT_EQ(arguments_written(), "--email=carol@example.com\n");
    }

    const std::vector<nova::test::EdsPerson> persons = eds.read_all();
    ASSERT_EQ(persons.size(), 1u);
    EXPECT_EQ(persons[0].family_name, "Carol Jones");
    EXPECT_THAT(persons[0].emails, ElementsAre("carol@example.com"));
  }
}

}  // namespace

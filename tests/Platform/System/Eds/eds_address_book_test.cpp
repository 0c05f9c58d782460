/*
 * Checks EdsAddressBook against the address book service on the session bus. EdsTestBook puts
 * people in and reads them back on its own, so each direction of the tested class is compared with
 * a second view of the same data. The fixture empties the test book and connects again before each
 * test, and needs a session bus with a registry. One test stops the service's processes by signal
 * to see a call end at its time limit.
 */
#include "Platform/System/AddressBook/EdsAddressBook.h"
#include "Platform/System/AddressBook/VCardFolderAddressBook.h"
#include "Platform/System/UserDefaults.h"
#include "support/EdsTestBook.h"
#include "support/TestFolders.h"

#include <gio/gio.h>
#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace {

using ::testing::ElementsAre;
using nova::test::EdsPerson;

class EdsAddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // People left over from an earlier test would otherwise turn up in this one's results.
    eds.clear();
    book = nova::EdsAddressBook::on_session_bus();
    ASSERT_TRUE(book) << "no registry on the session bus";
  }

  // An AddressBookError thrown by the enumeration passes through to the caller; the test with
  // removed books waits for it to stop.
  std::vector<nova::AddressBookPerson> persons() {
    std::vector<nova::AddressBookPerson> all;
    book->enumerate_persons([&](const nova::AddressBookPerson& p) { all.push_back(p); });
    return all;
  }

  nova::test::EdsTestBook eds;
  std::shared_ptr<nova::EdsAddressBook> book;
};

TEST_F(EdsAddressBookTest, WithoutAFolderSetTheDesktopBookIsChosen) {
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults(scratch / "defaults.ini");
  EXPECT_TRUE(std::dynamic_pointer_cast<nova::EdsAddressBook>(nova::address_book(defaults)));
  EXPECT_EQ(nova::address_book(defaults)->access_status(), nova::AddressBookAccess::authorized);
  // The same call now gives the other kind of book, because the choice follows this key. The
  // folder has not been created at this point.
  defaults.set_string(nova::address_book_folder_key, (scratch / "cards").string());
  auto folder = std::dynamic_pointer_cast<nova::VCardFolderAddressBook>(nova::address_book(defaults));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->folder(), scratch / "cards");
}

TEST_F(EdsAddressBookTest, EveryPersonComesWithUidNamesAndAddressesInOrder) {
  const std::vector<std::string> uids = eds.add({
      {"Ann", "Lee", "Ann Lee", {"Ann@Example.org", "ann@home.example"}, ""},
      {"", "", "", {}, ""},
  });
  std::vector<nova::AddressBookPerson> all = persons();
  ASSERT_EQ(all.size(), 2u);
  // The test does not count on the order in which people are listed. Sorting by number of
  // addresses, 2 before 0, lines them up with `uids`.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.emails.size() > b.emails.size(); });
  EXPECT_EQ(all[0].identifier, uids[0]);
  EXPECT_EQ(all[0].given_name, "Ann");
  EXPECT_EQ(all[0].family_name, "Lee");
  EXPECT_THAT(all[0].emails, ElementsAre("Ann@Example.org", "ann@home.example"));
  EXPECT_EQ(all[1].identifier, uids[1]);
  EXPECT_EQ(all[1].given_name, "");
  EXPECT_TRUE(all[1].emails.empty());
}

TEST_F(EdsAddressBookTest, EveryEnabledBookIsReadAndADisabledOneIsNot) {
  {
    nova::test::EdsTestBook books;  // removes its books at the end of this scope
    eds.add({{"Ann", "Lee", "", {"ann@example.org"}}});
    // add_book runs first and its result tells `add` which book to fill; the flag says whether the
    // book is enabled.
    books.add({{"Bo", "Ek", "", {"bo@example.org"}}}, books.add_book("Work", true));
    books.add({{"Cy", "Roux", "", {"cy@example.org"}}}, books.add_book("Old", false));

    std::vector<std::string> read;
    for (const nova::AddressBookPerson& p : persons()) read.push_back(p.given_name);
    std::sort(read.begin(), read.end());
    EXPECT_THAT(read, ElementsAre("Ann", "Bo"));
    EXPECT_EQ(book->persons_matching_email("bo@example.org").size(), 1u);
    EXPECT_TRUE(book->persons_matching_email("cy@example.org").empty());
  }
  // Until Nova's registry hears of the removal, the removed book may still be listed; it cannot
  // be read then and is passed over: the search by mail still answers from the default book.
  EXPECT_EQ(book->persons_matching_email("ann@example.org").size(), 1u);
  bool listed = true;
  // While the removed book is still listed, enumerating throws, unlike the search above. The first
  // call that gets through ends the loop; the sleeps add up to at most 1000 * 10 ms = 10 s.
  for (int i = 0; i < 1000 && listed; ++i) {  // the cap only catches a removal never heard of
    try {
      persons();
      listed = false;
    } catch (const nova::AddressBookError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_FALSE(listed);
}

TEST_F(EdsAddressBookTest, APersonIsFoundByAnyOfTheirAddressesWithTheirPhoto) {
  // The text has 29 bytes and the length is 30, which takes in the literal's closing zero: the
  // photo must come back whole, zero byte included.
  const std::string photo("\x89PNG\r\n\x1a\n-not-really-but-bytes", 30);
  const std::vector<std::string> uids = eds.add({
      {"Ann", "Lee", "", {"ann@example.org", "ann@home.example"}, photo},
      {"Bo", "Ek", "", {"bo@example.org"}, ""},
  });
  struct Case {
    const char* mail;
    std::vector<std::pair<std::string, std::string>> found;  // identifier, picture
  };
  const Case cases[] = {
      {"ann@example.org", {{uids[0], photo}}},
      {"ann@home.example", {{uids[0], photo}}},
      {"bo@example.org", {{uids[1], ""}}},
      {"nobody@example.org", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mail);
    std::vector<std::pair<std::string, std::string>> found;
    for (const nova::AddressBookPicturePerson& p : book->persons_matching_email(c.mail)) {
      found.emplace_back(p.identifier, p.image_data);
      // The photo comes only as image_data; no thumbnail is made from it.
      EXPECT_EQ(p.thumbnail_data, "");
    }
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(EdsAddressBookTest, AnAddedPersonIsInTheDefaultBookUnderTheUidItReturns) {
  const std::string uid = book->add_person("Ann Lee", "ann@x.org");
  const std::vector<EdsPerson> all = eds.read_all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].uid, uid);
  // The name is not split: all of it goes into the family name and the given name stays empty.
  EXPECT_EQ(all[0].family_name, "Ann Lee");
  EXPECT_EQ(all[0].given_name, "");
  EXPECT_THAT(all[0].emails, ElementsAre("ann@x.org"));
}

// The processes on the session bus whose program name starts with `program` (as the kernel
// keeps it: at most 15 characters).
std::vector<pid_t> bus_processes(const std::string& program) {
  // Asks the bus for all its names, then for the process behind each, and compares the program
  // name that /proc gives for it. The session bus must be reachable.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  auto call = [&](const char* method, GVariant* args, const char* type) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, args, G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  };
  std::vector<pid_t> pids;
  GVariant* names = call("ListNames", nullptr, "(as)");
  GVariantIter* it = nullptr;
  g_variant_get(names, "(as)", &it);
  const gchar* name = nullptr;
  while (g_variant_iter_next(it, "&s", &name)) {
    GVariant* reply = call("GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
    // A name can leave the bus between the listing and this question; the call then gives null and
    // the name is passed over.
    if (!reply) continue;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    const std::string comm = nova::test::read_file("/proc/" + std::to_string(pid) + "/comm");
    // `evolution-addressbook-factory` is cut to `evolution-addre` and compared as a prefix, so
    // related programs with the same start match too. One process can own several names on the
    // bus, hence the check for a pid already in the list.
    if (comm.rfind(program.substr(0, 15), 0) == 0 && std::find(pids.begin(), pids.end(), pid) == pids.end())
      pids.push_back(static_cast<pid_t>(pid));
  }
  // The names taken with `&s` point into `names`, so it may be released only after the loop.
  g_variant_iter_free(it);
  g_variant_unref(names);
  g_object_unref(bus);
  return pids;
}

TEST_F(EdsAddressBookTest, AHungBookEndsTheCallAtItsTimeLimitAndIsOpenedAgainAfterwards) {
  eds.add({{"Ann", "Lee", "", {"ann@example.org"}, ""}});
  ASSERT_EQ(persons().size(), 1u);  // the book is open, served by the factory and its backend process
  const std::vector<pid_t> backends = bus_processes("evolution-addressbook-factory");
  ASSERT_FALSE(backends.empty());

  nova::EdsAddressBook::Limits short_limits;
  short_limits.read = std::chrono::milliseconds(300);
  // Connected while the service still answers, so that only the read meets the stopped processes.
  std::shared_ptr<nova::EdsAddressBook> impatient = nova::EdsAddressBook::on_session_bus(short_limits);
  // Stopped processes keep their names on the bus but answer nothing, which is how a hung service
  // looks to its callers.
  for (pid_t pid : backends) ::kill(pid, SIGSTOP);
  int code = 0;
  try {
    impatient->enumerate_persons([](const nova::AddressBookPerson&) {});
  } catch (const nova::AddressBookError& error) {
    code = error.code();
  }
  // Wakes the processes before anything is checked; left stopped, they would hold up the read
  // below and the tests that follow. That is why the error code is only stored above.
  for (pid_t pid : backends) ::kill(pid, SIGCONT);
  EXPECT_EQ(code, ETIMEDOUT);

  // The fixture's own book, with its default limits, must read the person again after the
  // interruption.
  EXPECT_EQ(persons().size(), 1u);
}

}  // namespace

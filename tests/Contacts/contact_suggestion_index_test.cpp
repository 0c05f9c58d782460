// The recipient suggestions over the contacts' substring index give exactly the rows of a plain
// scan: the contacts whose folded mail or full name holds the folded text, best ranked first
// (ties by id, newest first), for common, rare, accented and unmatched texts of one to four
// characters and more; after inserts, rank and name changes and deletions; and in a store file
// made before the index existed.
#include "Contacts/Records/VLMContactUtility.h"
#include "Platform/Data/MonitorKeys.h"
#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Internal/TextGrams.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMContactQueryUtility.h"
#include "Store/StoreFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace nova::data;

// Many names share a start such as "Ma" or "Ann", which gives some typed texts long lists, and
// accented letters make folding matter.
const std::array<const char*, 24> first_names = {"Anna",  "Marie", "Martin", "Élodie", "José",   "Zoé",
                                                 "Søren", "Łukasz", "Mária", "Jürgen", "Chloé",  "Hélène",
                                                 "Ann",   "Mark",  "Léa",    "Jörg",   "Åsa",    "Ondřej",
                                                 "Zoë",   "Kemal", "Mei",    "Ravi",   "Ines",   "Thomas"};
const std::array<const char*, 24> last_names = {"Müller",  "García",  "Ødegaard", "Dvořák",   "Núñez",  "Smith",
                                                "Martin",  "Lefèvre", "Andersen", "Kowalski", "Novák",  "Weiß",
                                                "Schäfer", "Moreau",  "Lindqvist", "Horváth", "Yılmaz", "Park",
                                                "Costa",   "Wójcik",  "Mäkinen",  "Fischer",  "Roux",   "Ek"};

// Works on bytes: those of a non-ASCII letter in UTF-8 are all above the ASCII range, so the
// letter drops out whole, and setting bit 0x20 lower-cases the rest. "Jürgen" becomes "jrgen".
std::string ascii_part(const std::string& name) {
  std::string part;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) part += static_cast<char>(c | 0x20);
  }
  return part;
}

// Carries the rank beside the row id, so a comparison notices a stale rank even when the order is
// right. It prints as id@rank in failure messages.
struct Suggestion {
  std::int64_t id;
  int rank;
  friend bool operator==(const Suggestion& a, const Suggestion& b) { return a.id == b.id && a.rank == b.rank; }
  friend std::ostream& operator<<(std::ostream& out, const Suggestion& s) { return out << s.id << "@" << s.rank; }
};

// Typed texts: common and rare, accented, of one to four characters and longer, texts the index
// must read literally, and texts nothing holds.
const std::vector<std::string> typed = {
    "e",     "a",    "ma",   "ann",  "mart", "q",      "zé",     "øde", "dvoř",   "DVOŘ", "ÉLO",  "zoë",
    "ß",     "weiss", "ss",  "@",    ".",    "n m",    "ann l",  "x",   "zzzz",   "ř",    "ø",    "0",
    "17",    "\"",   "a\"b", "%",    "_",    "1000",   "5@exa",  "ek",  "é",      "y",    "yı",   "\u0301",
    "zq",    "mä",   "mäk",  "müller",
};

// Answers each text in three ways: fetched() reads whole contacts, listed() reads ids with their
// sort keys, and scanned() works out the expected rows without the index. candidates() goes past
// the store and asks the index table in the file directly, which shows whether the index itself
// was kept up to date.
class ContactSuggestionIndexTest : public VLMStoreFixture {
 protected:
  // A seeded book: 12,500 contacts with skewed ranks (some negative), more than the index takes
  // for a whole list of a common text, and a few hand-made rows.
  void seed(int count) {
    // The fixed seed gives the same book on every run, so a failing text can be looked into again.
    std::mt19937 random(51);
    std::geometric_distribution<int> rank(0.08);
    for (int start = 0; start < count; start += 2500) {
      stack->perform_sync([&](Transaction& t) {
        for (int i = start; i < std::min(count, start + 2500); ++i) {
          const std::string first = first_names[random() % first_names.size()];
          const std::string last = last_names[random() % last_names.size()];
          const std::string mail = ascii_part(first) + "." + ascii_part(last) + std::to_string(i) + "@example.org";
          VLMContact c = VLMContactUtility::insert_contacts(mail, first, last, "", "Contacts", 1, "", false, t);
          // About one contact in ten gets its rank negated. The ranks repeat often, so the order
          // by id among equal ranks is tested as well.
          c.set_rank(random() % 10 == 0 ? -rank(random) : rank(random));
        }
        if (start == 0) {
          // Names with a percent sign, quotes and an underscore, which a query could mistake for
          // syntax, and an empty one. They skip insert_contacts, and the length of the name keeps
          // their mails apart.
          for (const char* name : {"100% \"Real\" a\"b", "under_score", ""}) {
            VLMContact c = VLMContact::create(t);
            c.set_mail(std::string("odd") + std::to_string(std::string(name).size()) + "@x.org");
            c.set_fullName(name);
          }
          VLMContact nameless = VLMContact::create(t);  // neither mail nor name
          nameless.set_rank(3);
        }
      });
    }
  }

  // The suggestions as the store answers them, through each way of reading a list.
  std::vector<Suggestion> fetched(Transaction& t, const std::string& text, std::size_t limit, bool unlimited) {
    std::vector<Suggestion> out;
    for (const VLMContact& c : VLMContact::fetch(t, request(text, limit, unlimited))) {
      out.push_back({c.object().id().row, c.rank()});
    }
    return out;
  }
  std::vector<Suggestion> listed(Transaction& t, const std::string& text, std::size_t limit, bool unlimited) {
    monitor::KeyCells keys;
    // Fetches the ids without reading the contacts. The sort keys come back in the cells, where
    // column 0 is the rank because the list is sorted by it first.
    const std::vector<ObjectId> ids = t.fetch_ids(request(text, limit, unlimited), &keys);
    std::vector<Suggestion> out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out.push_back({ids[i].row, static_cast<int>(std::get<std::int64_t>(keys.cell(i, 0).value()))});
    }
    return out;
  }
  // Both readers and the count build their request here, so they all test the same clauses.
  static FetchRequest request(const std::string& text, std::size_t limit, bool unlimited) {
    return VLMContactQueryUtility::contact_clauses(text, limit, unlimited).request(VLMContact::entity());
  }

  // The plain scan: every row read, its texts folded here and searched, sorted.
  std::vector<Suggestion> scanned(Transaction& t, const std::string& text, std::size_t limit, bool unlimited) {
    // Text and stored values go through the same folding, so "DVOŘ" and "dvoř" look for the same
    // thing.
    const std::string wanted = detail::fold_text(text, detail::fold_both);
    auto holds = [&](const std::optional<std::string>& value) {
      // An absent value never matches, not even an empty text, while an empty text is found in
      // every present value. The row with neither mail nor name is therefore in no expected list.
      return value && detail::fold_text(*value, detail::fold_both).find(wanted) != std::string::npos;
    };
    std::vector<Suggestion> out;
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) {
      if (holds(c.mail()) || holds(c.fullName())) out.push_back({c.object().id().row, c.rank()});
    }
    std::sort(out.begin(), out.end(), [](const Suggestion& a, const Suggestion& b) {
      // A higher rank goes first, and among equal ranks the larger id, which is the newer row.
      return a.rank != b.rank ? a.rank > b.rank : a.id > b.id;
    });
    // The cut comes after sorting, because the limit has to keep the best ranked rows and not the
    // first ones read.
    if (!unlimited && out.size() > limit) out.resize(limit);
    return out;
  }

  void expect_every_text_as_scanned(const std::string& when) {
    // One read transaction covers the expected and the actual lists, so both describe the same
    // state of the store.
    stack->perform_read([&](Transaction& t) {
      for (const std::string& text : typed) {
        // The last pair has a limit of 10 together with unlimited, which checks that the limit is
        // then ignored.
        for (auto [limit, unlimited] : {std::pair<std::size_t, bool>{10, false}, {1, false}, {100, false}, {10, true}}) {
          SCOPED_TRACE(when + ": \"" + text + "\" " + (unlimited ? "without limit" : "limit " + std::to_string(limit)));
          const std::vector<Suggestion> expected = scanned(t, text, limit, unlimited);
          EXPECT_EQ(fetched(t, text, limit, unlimited), expected);
          EXPECT_EQ(listed(t, text, limit, unlimited), expected);
          // Counted only without a limit, as only then is the expected list the complete set of
          // matches.
          if (unlimited) EXPECT_EQ(t.count(request(text, limit, true)), expected.size());
        }
      }
    });
  }

  // The rows the substring index itself names for a text, read from the file.
  std::vector<std::int64_t> candidates(const std::string& text) {
    sqlite3* db = nullptr;
    // A separate read-only connection sees committed data only, so call this after perform_sync
    // has returned. The checks are EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_EQ(sqlite3_open_v2((folder.path() / "NovaOSX.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid FROM VLMContact__text WHERE VLMContact__text MATCH ? ORDER BY rowid",
                                 -1, &stmt, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // The text is folded as in scanned() before it becomes an index query. If a text yields no
    // query, value() throws.
    const std::string query = detail::text_grams_query(detail::fold_text(text, detail::fold_both)).value();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the query text.
    sqlite3_bind_text(stmt, 1, query.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::int64_t> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }

  static bool has(const std::vector<std::int64_t>& rows, std::int64_t id) {
    return std::find(rows.begin(), rows.end(), id) != rows.end();
  }
};

TEST_F(ContactSuggestionIndexTest, EveryTextGivesTheRowsOfAPlainScan) {
  seed(12'500);
  expect_every_text_as_scanned("seeded");
}

TEST_F(ContactSuggestionIndexTest, TheIndexFollowsInsertsRankAndNameChangesAndDeletions) {
  seed(2'500);
  std::int64_t renamed = 0, deleted = 0, added = 0, raised = 0;
  stack->perform_sync([&](Transaction& t) {
    // Sorting by the contact key picks the same three contacts on every run, whatever order the
    // store would return them in.
    std::vector<VLMContact> all = VLMContact::fetch(t, VLMContact::request().order_by("uniqueContactId", true));
    VLMContact rename = all.at(10), remove = all.at(20), raise = all.at(30);
    renamed = rename.object().id().row;
    deleted = remove.object().id().row;
    raised = raise.object().id().row;
    // The new name brings in letters no seeded name has, so a hit for "ħaġ" can come only from
    // this change.
    rename.set_fullName("Quirinus Ħaġar");
    // Set far above the seeded ranks, so this contact must lead any list it belongs to.
    raise.set_rank(1000);
    t.delete_object(remove.object());
    VLMContact fresh = VLMContactUtility::insert_contacts("vexqo@example.org", "Ýr", "Þórsdóttir", "", "App", 0, "", false, t);
    added = fresh.object().id().row;
  });
  // Asks the index itself with texts of two, three and four characters, for the changed name as
  // well as for the new contact's name and mail.
  EXPECT_TRUE(has(candidates("ħaġ"), renamed));
  EXPECT_TRUE(has(candidates("qu"), renamed));
  EXPECT_TRUE(has(candidates("þórs"), added));
  EXPECT_TRUE(has(candidates("vexq"), added));
  // The deleted contact's mail ended in @example.org and so held both "e" and "@". Its absence
  // therefore means that its index entry is gone.
  EXPECT_FALSE(has(candidates("e"), deleted));
  EXPECT_FALSE(has(candidates("@"), deleted));
  stack->perform_read([&](Transaction& t) {
    // The mail of every contact seeded by insert_contacts holds an "e", so this text leaves the
    // choice to the rank alone and the raised contact must come first.
    EXPECT_EQ(fetched(t, "e", 1, false), (std::vector<Suggestion>{{raised, 1000}}));
    // The renamed contact kept its random rank, so the expected value is taken from the scan.
    EXPECT_EQ(fetched(t, "ħaġar", 10, true), (std::vector<Suggestion>{{renamed, scanned(t, "ħaġar", 1, false).at(0).rank}}));
    EXPECT_EQ(fetched(t, "þórs", 10, true).size(), 1u);
    // The text runs across the blank between first and last name, and its plain "y" has to match
    // the folded "Ý".
    EXPECT_EQ(fetched(t, "yr þó", 10, true).size(), 1u);
  });
  expect_every_text_as_scanned("after the changes");

  // Every contact deleted, as the re-import does: nothing is named any more.
  stack->perform_sync([&](Transaction& t) {
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) t.delete_object(c.object());
  });
  EXPECT_TRUE(candidates("e").empty());
  EXPECT_TRUE(candidates("@").empty());
  // The scan finds nothing now, so every text must give an empty list and a count of 0.
  expect_every_text_as_scanned("after deleting every contact");
}

TEST_F(ContactSuggestionIndexTest, AStoreFileMadeBeforeTheIndexGetsItFilledWhenOpened) {
  seed(2'500);
  // Pending work has to finish and the stack has to be closed before another connection changes
  // the file's schema.
  stack->drain();
  stack.reset();
  {
    // The file as the model without the substring index made it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() / "NovaOSX.sqlite").c_str(), &db), SQLITE_OK);
    // Removes the index table, its triggers and the ranking index but keeps the contacts, and
    // replaces the stored model version so that the file no longer matches the current model.
    const char* older =
        "DROP TRIGGER VLMContact__text_insert; DROP TRIGGER VLMContact__text_delete; "
        "DROP TRIGGER VLMContact__text_update; DROP TABLE VLMContact__text; "
        "DROP INDEX VLMContact_rank_id_mail__fold_fullName__fold; "
        "UPDATE nova_metadata SET value = '0123456789abcdef' WHERE key = 'model_version'";
    ASSERT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  stack = open();
  // Nothing has been written since the file was opened again, so these entries must come from the
  // contacts already in it.
  EXPECT_FALSE(candidates("e").empty());
  expect_every_text_as_scanned("migrated");
  // Filling the index once is not enough: a contact added after the migration must reach it too,
  // which depends on the dropped triggers being back.
  stack->perform_sync([&](Transaction& t) {
    VLMContactUtility::insert_contacts("vexqo@example.org", "Ýr", "Þórsdóttir", "", "App", 0, "", false, t);
  });
  EXPECT_EQ(candidates("vexq").size(), 1u);
}

}  // namespace

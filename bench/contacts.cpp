// The contact suggestions over an address book of 50,000 contacts with realistic names (accents
// included) and skewed ranks, for typed texts of one to four characters, common and rare:
// - the search box's fetch: the ten best ranked contacts whose mail or full name holds the text
//   (blind to case and accents), each row read;
// - the composer's list monitor asked for the same filter without limit: the refetch until its
//   first 20 rows are ready to draw (the monitor reads the first rows at once and the rest once
//   the typing pauses, as the composer has it: "held" counts the rows read at once);
// - beside each, the same filter and order as one plain SQLite query on the same file (the
//   folded columns the store keeps), for scale: once as a plain filter (which SQLite answers
//   along the covering index of rank, id and the folded texts), once with the candidates the
//   trigram index names.
// Counters: the rows the filter matches.
//
// And the import from the desktop's address book, Evolution Data Server, with 5,000 persons of
// one address each (run inside scripts/eds-session.sh, which starts a private EDS; the cases skip
// without it):
// - the first import of the process, as the start-up runs it (no date stored): connecting to the
//   registry, opening the book, reading and storing every person;
// - the import into an emptied store, the registry and book already open;
// - beside it, the plain read of the same persons and fields through libebook;
// - and, for the share of the store, the same persons stored as contacts with no address book
//   involved (one transaction, the stored rows of their keys looked up together, as the import
//   has it).
#include "Composer/Recipients/VLMComposerSuggestionViewController.h"
#include "Contacts/Import/VLMContactCleanOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"
#include "Contacts/Records/VLMContactList.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "List/Search/VLMSearchSuggestionQuery.h"
#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Internal/TextGrams.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMContactQueryUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "support/EdsTestBook.h"
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <libebook/libebook.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace nova::data;
using namespace nova::bench;
namespace fs = std::filesystem;

constexpr int contact_count = 50'000;

// Typed texts: the first four are common, the last four rare.
const std::array<const char*, 8> typed = {"e", "ma", "ann", "mart", "q", "zé", "øde", "dvoř"};

const std::array<const char*, 40> first_names = {
    "Anna",   "Marie",   "Martin", "Élodie", "José",    "Zoé",     "François", "Renée",  "Søren",  "Łukasz",
    "Mária",  "Jürgen",  "Björn",  "Chloé",  "Hélène",  "Mats",    "Ann",      "Mark",   "Sara",   "Ines",
    "Thomas", "Léa",     "Noémie", "Paul",   "Amélie",  "Jörg",    "Åsa",      "Ana",    "Maren",  "Margit",
    "David",  "Emma",    "Oliver", "Lucía",  "Nikolaj", "Ondřej",  "Zoë",      "Kemal",  "Mei",    "Ravi"};
const std::array<const char*, 40> last_names = {
    "Müller",  "García",   "Ødegaard", "Dvořák", "Núñez",    "Smith",  "Martin",   "Lefèvre", "Andersen", "Kowalski",
    "Novák",   "Rossi",    "Schäfer",  "Brandt", "Moreau",   "Jensen", "Fernández", "Weiß",   "Lindqvist", "Kuznetsov",
    "Bernard", "Petit",    "Nielsen",  "Ek",     "Hoffmann", "Dubois", "Sánchez",  "Larsen",  "Horváth",  "Yılmaz",
    "Park",    "Nakamura", "Singh",    "Olsen",  "Lambert",  "Roux",   "Mäkinen",  "Costa",   "Wójcik",   "Fischer"};
const std::array<const char*, 6> domains = {"example.com", "mail.example.org", "work.example.net",
                                            "example.fr",  "firma.example.de", "uni.example.edu"};

// A mail name from a person's name: ASCII letters only, as mail providers have them.
std::string mail_part(const std::string& name) {
  std::string part;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) part += static_cast<char>(c | 0x20);
  }
  return part;
}

struct AddressBook {
  fs::path folder;
  std::shared_ptr<Stack> stack;

  AddressBook() {
    folder = fs::temp_directory_path() / ("nova-bench-contacts-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    StoreKey key;
    key.fill(3);
    stack = vlm_open_store_stack(folder / "contacts.sqlite", std::make_shared<FixedKeyProvider>(key));
    std::mt19937 random(7);
    std::geometric_distribution<int> rank(0.05);  // most contacts barely dealt with, a few often
    std::uniform_int_distribution<int> trashed(0, 9);
    for (int start = 0; start < contact_count; start += 1000) {
      stack->perform_sync([&](Transaction& t) {
        for (int i = start; i < start + 1000; ++i) {
          const std::string first = first_names[random() % first_names.size()];
          const std::string last = last_names[random() % last_names.size()];
          const std::string mail = mail_part(first) + "." + mail_part(last) + std::to_string(i) + "@" +
                                   domains[random() % domains.size()];
          VLMContact c = VLMContactUtility::insert_contacts(mail, first, last, "", "Contacts", 1, "", false, t);
          c.set_rank(trashed(random) == 0 ? -rank(random) : rank(random));
        }
      });
    }
  }
  ~AddressBook() {
    stack.reset();
    fs::remove_all(folder);
  }
};

AddressBook& book() {
  static AddressBook shared;
  return shared;
}

FetchRequest suggestions(const std::string& text, bool unlimited) {
  return VLMContactQueryUtility::contact_clauses(text, 10, unlimited).request(VLMContact::entity());
}

void BM_SearchBoxFetch(benchmark::State& state) {
  const std::string text = typed[state.range(0)];
  state.SetLabel(text);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = book().stack->perform_read([&](Transaction& t) {
      std::size_t read = 0;
      for (const VLMContact& c : VLMContact::fetch(t, suggestions(text, false))) read += c.mail().has_value();
      return read;
    });
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchBoxFetch)->DenseRange(0, typed.size() - 1)->Unit(benchmark::kMillisecond);

void BM_ComposerRefetchFirst20(benchmark::State& state) {
  const std::string text = typed[state.range(0)];
  state.SetLabel(text);
  auto monitor = ListMonitor::make(book().stack, suggestions("", true), VLMComposerSuggestionViewController::first_rows,
                                   VLMComposerSuggestionViewController::rest_pause);
  std::size_t ready = 0;
  for (auto _ : state) {
    monitor->set_request(suggestions(text, true));
    monitor->read_rows(0, 20, [&](std::vector<Object>& objects) {
      ready = 0;
      for (const Object& o : objects) ready += VLMContact::cast(o).mail().has_value();
    });
    benchmark::DoNotOptimize(ready);
    state.PauseTiming();
    monitor->set_request(suggestions("", true));
    state.ResumeTiming();
  }
  monitor->set_request(suggestions(text, true));
  state.counters["held"] = static_cast<double>(monitor->count());
  // The whole list, read once the pause has gone by.
  nova::run_main_until([&] { return monitor->complete(); }, std::chrono::seconds(30));
  state.counters["rows"] = static_cast<double>(monitor->count());
  state.counters["ready"] = static_cast<double>(ready);
}
// A fixed count of runs: each run's untimed reset refetches the whole book, which would
// otherwise take most of the time of the fast cases.
BENCHMARK(BM_ComposerRefetchFirst20)->DenseRange(0, typed.size() - 1)->Iterations(40)->Unit(benchmark::kMillisecond);

// The rest of the composer's list, read once the typing pauses (on the main thread, after the
// keystroke): the whole list's ids and sort keys, with the first rows compared.
void BM_ComposerRestOfList(benchmark::State& state) {
  const std::string text = typed[state.range(0)];
  state.SetLabel(text);
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use(clock);
  auto monitor = ListMonitor::make(book().stack, suggestions("", true), VLMComposerSuggestionViewController::first_rows,
                                   VLMComposerSuggestionViewController::rest_pause);
  for (auto _ : state) {
    state.PauseTiming();
    monitor->set_request(suggestions(text, true));
    state.ResumeTiming();
    clock->advance(VLMComposerSuggestionViewController::rest_pause);
    nova::drain_main_queue();
    benchmark::DoNotOptimize(monitor->count());
  }
  state.counters["rows"] = static_cast<double>(monitor->count());
}
BENCHMARK(BM_ComposerRestOfList)->DenseRange(0, typed.size() - 1)->Iterations(20)->Unit(benchmark::kMillisecond);

// The search box's suggestions, from the field's text to the ten rows the table binds: the word
// (the last free-text term of the text), the ten best found and the table's monitor refetched
// with them, and each row's line ("Full Name <mail>"). BM_PlainSqlite's "limit 10" cases are
// the raw query of the same filter and order.
void BM_SearchBoxSuggestionRows(benchmark::State& state) {
  const std::string field_text = std::string("in:inbox ") + typed[state.range(0)];
  state.SetLabel(field_text);
  auto monitor = ListMonitor::make(book().stack, VLMSearchSuggestionQuery::empty_request());
  std::size_t bound = 0;
  for (auto _ : state) {
    const std::optional<std::string> word = VLMSearchSuggestionQuery::suggestion_word(field_text);
    if (!word) {
      state.SkipWithError("no word");
      break;
    }
    monitor->set_request(book().stack->perform_read(
        [&](Transaction& t) { return VLMSearchSuggestionQuery::suggestion_request(t, *word, 10); }));
    monitor->read_rows(0, 10, [&](std::vector<Object>& objects) {
      bound = 0;
      for (const Object& o : objects) bound += VLMContactUtility::display_string(VLMContact::cast(o)).empty() ? 0 : 1;
    });
    benchmark::DoNotOptimize(bound);
  }
  state.counters["rows"] = static_cast<double>(bound);
}
BENCHMARK(BM_SearchBoxSuggestionRows)->DenseRange(0, typed.size() - 1)->Unit(benchmark::kMillisecond);

// The same filter and order as plain SQL: the ten best rows read whole (limited), or every
// matching id and rank and then the first 20 rows read whole (unlimited), ties by id newest first as
// the store orders them; the filter alone, or
// among the trigram index's candidates.
void BM_PlainSqlite(benchmark::State& state) {
  const std::string text = typed[state.range(0)];
  const bool limited = state.range(1) == 1;
  const bool candidates = state.range(2) == 1;
  state.SetLabel(text + (limited ? " limit 10" : " ids, then 20 rows") + (candidates ? ", trigram candidates" : ", scan"));
  sqlite3* db = open_raw_store(book().stack->file());
  const std::string filter =
      std::string(" FROM VLMContact WHERE ") +
      (candidates ? "id IN (SELECT rowid FROM VLMContact__text WHERE VLMContact__text MATCH ?2) AND " : "") +
      "(instr(mail__fold, ?1) > 0 OR instr(fullName__fold, ?1) > 0) ";
  sqlite3_stmt* best = prepare(db, "SELECT id, mail, fullName, rank, provider, addressType" + filter + "ORDER BY rank DESC, id DESC LIMIT 10");
  sqlite3_stmt* ids = prepare(db, "SELECT id, rank" + filter + "ORDER BY rank DESC, id DESC");
  sqlite3_stmt* row = prepare(db, "SELECT id, mail, fullName, rank, provider, addressType FROM VLMContact WHERE id = ?1");
  const std::string folded = nova::data::detail::fold_text(text, nova::data::detail::fold_both);
  const std::string grams = nova::data::detail::text_grams_query(folded).value_or("");
  std::size_t rows = 0;
  for (auto _ : state) {
    if (limited) {
      bind_text(best, 1, folded);
      if (candidates) bind_text(best, 2, grams);
      rows = static_cast<std::size_t>(rows_of(best));
    } else {
      bind_text(ids, 1, folded);
      if (candidates) bind_text(ids, 2, grams);
      std::vector<std::int64_t> listed;
      while (sqlite3_step(ids) == SQLITE_ROW) listed.push_back(sqlite3_column_int64(ids, 0));
      sqlite3_reset(ids);
      for (std::size_t i = 0; i < listed.size() && i < 20; ++i) {
        sqlite3_bind_int64(row, 1, listed[i]);
        rows_of(row);
      }
      rows = listed.size();
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  for (sqlite3_stmt* stmt : {best, ids, row}) sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_PlainSqlite)
    ->ArgsProduct({benchmark::CreateDenseRange(0, typed.size() - 1, 1), {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// --- The composer's recipient suggestions, one keystroke -----------------------------------
// From the token field's change to the suggestion list ready: the refetch of its list monitor
// for the typed text, the table reloaded on the main queue, the list's height, row 0 selected
// and the first 20 rows read as the cells show them. Needs a display (run in the GUI session);
// without one the case is skipped. Compare with BM_PlainSqlite's "ids, then 20 rows" cases.
bool keystroke_display() {
  static const bool up = [] {
    if (!gtk_init_check()) return false;
    Gtk::init_gtkmm_internals();
    return true;
  }();
  return up;
}

void BM_ComposerSuggestionKeystroke(benchmark::State& state) {
  if (!keystroke_display()) {
    state.SkipWithError("no display");
    return;
  }
  const std::string text = typed[state.range(0)];
  state.SetLabel(text);
  nova::data::Stack::set_default_stack(book().stack);
  auto list = std::make_shared<VLMComposerSuggestionViewController>();
  list->view();
  nova::drain_main_queue();
  std::size_t ready = 0;
  std::size_t rows = 0;
  int height = 0;
  double selected = -1;
  for (auto _ : state) {
    list->filter(text);
    nova::drain_main_queue();
    rows = list->table_view().number_of_rows();
    height = VLMComposerSuggestionViewController::height_for_rows(rows);
    selected = list->table_view().selected_row() ? static_cast<double>(*list->table_view().selected_row()) : -1;
    list->monitor()->read_rows(0, 20, [&](std::vector<Object>& objects) {
      ready = 0;
      for (const Object& o : objects) ready += !VLMContactUtility::display_string(VLMContact::cast(o)).empty();
    });
    benchmark::DoNotOptimize(ready);
    state.PauseTiming();
    list->filter("");
    nova::drain_main_queue();
    state.ResumeTiming();
  }
  state.counters["held"] = static_cast<double>(rows);
  state.counters["ready"] = static_cast<double>(ready);
  state.counters["height"] = height;
  state.counters["selected"] = selected;  // -1: no row selected (an empty list)
  list.reset();
  nova::drain_main_queue();
  nova::data::Stack::set_default_stack(nullptr);
}
BENCHMARK(BM_ComposerSuggestionKeystroke)->DenseRange(0, typed.size() - 1)->Iterations(40)->Unit(benchmark::kMillisecond);

// ---- The import from Evolution Data Server ----

constexpr int eds_person_count = 5'000;

// The session's default book filled with the persons once, and a store of its own for the imports.
struct EdsBook {
  std::unique_ptr<nova::test::EdsTestBook> book;
  std::vector<nova::test::EdsPerson> persons;
  std::string missing;  // why there is no book
  fs::path folder;
  std::shared_ptr<Stack> stack;
  std::unique_ptr<nova::UserDefaults> defaults;

  EdsBook() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
      missing = "no session bus: run inside scripts/eds-session.sh";
      return;
    }
    try {
      book = std::make_unique<nova::test::EdsTestBook>();
      book->clear();
      std::mt19937 random(11);
      for (int i = 0; i < eds_person_count; ++i) {
        const std::string first = first_names[random() % first_names.size()];
        const std::string last = last_names[random() % last_names.size()];
        persons.push_back({first, last, first + " " + last,
                           {mail_part(first) + "." + mail_part(last) + std::to_string(i) + "@" + domains[random() % domains.size()]},
                           ""});
      }
      book->add(persons);
    } catch (const std::exception& error) {
      missing = error.what();
      book.reset();
      return;
    }
    folder = fs::temp_directory_path() / ("nova-bench-eds-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    StoreKey key;
    key.fill(5);
    stack = vlm_open_store_stack(folder / "import.sqlite", std::make_shared<FixedKeyProvider>(key));
    defaults = std::make_unique<nova::UserDefaults>(folder / "defaults.ini");
  }
  ~EdsBook() {
    if (book) book->clear();
    stack.reset();
    if (!folder.empty()) fs::remove_all(folder);
  }

  // One import as the start-up runs it (the date removed first, so that it runs); the rows it made.
  std::size_t import() {
    defaults->remove("import_contacts");
    nova::OperationQueue queue("bench-eds-import", 1);
    auto op = std::make_shared<VLMContactImportOperation>();
    op->defaults = defaults.get();
    queue.add_operation(op);
    op->wait_until_finished();
    return vlm_contact_list(op->result()).value_or(VLMContactShadowList{}).size();
  }
  void empty_store() {
    nova::OperationQueue queue("bench-eds-clean", 1);
    auto op = std::make_shared<VLMContactCleanOperation>();
    queue.add_operation(op);
    op->wait_until_finished();
  }
};

EdsBook& eds_book() {
  static EdsBook shared;
  return shared;
}

// Runs `body` with the EDS book's store as the default one, or skips without a book.
template <class Body>
void with_eds_store(benchmark::State& state, Body body) {
  EdsBook& eds = eds_book();
  if (!eds.book) {
    state.SkipWithError(eds.missing.c_str());
    return;
  }
  nova::data::Stack::set_default_stack(eds.stack);
  body(eds);
  eds.stack->drain();
  nova::data::Stack::set_default_stack(nullptr);
}

// The first run of the process (registered first) is its first use of the registry and the book:
// the start-up's case.
void BM_EdsImport(benchmark::State& state) {
  with_eds_store(state, [&](EdsBook& eds) {
    std::size_t made = 0;
    for (auto _ : state) {
      made = eds.import();
      state.PauseTiming();
      eds.empty_store();
      state.ResumeTiming();
    }
    state.counters["contacts"] = static_cast<double>(made);
  });
}

// The same persons and fields read through libebook alone: connect once, then per iteration one
// query of every contact and the UID, names and addresses of each.
void BM_EdsPlainRead(benchmark::State& state) {
  EdsBook& eds = eds_book();
  if (!eds.book) {
    state.SkipWithError(eds.missing.c_str());
    return;
  }
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
  ESource* source = e_source_registry_ref_default_address_book(registry);
  EClient* client = e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, nullptr);
  EBookQuery* query = e_book_query_any_field_contains("");
  gchar* sexp = e_book_query_to_string(query);
  e_book_query_unref(query);
  std::size_t read = 0;
  for (auto _ : state) {
    GSList* contacts = nullptr;
    e_book_client_get_contacts_sync(E_BOOK_CLIENT(client), sexp, &contacts, nullptr, nullptr);
    read = 0;
    for (GSList* item = contacts; item; item = item->next) {
      auto* contact = static_cast<EContact*>(item->data);
      benchmark::DoNotOptimize(e_contact_get_const(contact, E_CONTACT_UID));
      benchmark::DoNotOptimize(e_contact_get_const(contact, E_CONTACT_GIVEN_NAME));
      benchmark::DoNotOptimize(e_contact_get_const(contact, E_CONTACT_FAMILY_NAME));
      auto* emails = static_cast<GList*>(e_contact_get(contact, E_CONTACT_EMAIL));
      read += g_list_length(emails);
      g_list_free_full(emails, g_free);
    }
    g_slist_free_full(contacts, g_object_unref);
  }
  state.counters["contacts"] = static_cast<double>(read);
  g_free(sexp);
  g_object_unref(client);
  g_object_unref(source);
  g_object_unref(registry);
}

BENCHMARK(BM_EdsImport)->Name("BM_EdsStartupImport")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdsImport)->Iterations(10)->Unit(benchmark::kMillisecond);
void BM_EdsPersonsStoredOnly(benchmark::State& state) {
  with_eds_store(state, [&](EdsBook& eds) {
    for (auto _ : state) {
      eds.stack->perform_sync([&](Transaction& t) {
        std::vector<std::string> keys;
        for (const nova::test::EdsPerson& p : eds.persons)
          keys.push_back(VLMContactUtility::key_of(p.emails.front(), p.given_name, p.family_name));
        VLMContactUtility::VLMContactsByKey known = VLMContactUtility::contacts_with_keys(keys, t);
        for (const nova::test::EdsPerson& p : eds.persons)
          VLMContactUtility::insert_contacts(p.emails.front(), p.given_name, p.family_name, "uid", "Contacts", 1, "", true,
                                             known, t);
      });
      state.PauseTiming();
      eds.empty_store();
      state.ResumeTiming();
    }
  });
}

BENCHMARK(BM_EdsPlainRead)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdsPersonsStoredOnly)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The book is built before the first case, so that no case's figures include it.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  book();
  eds_book();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

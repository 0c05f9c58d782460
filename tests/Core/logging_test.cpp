/*
 * Follows log lines from the logging calls to their destinations: a system log, a rolling file and
 * a separate event file. The logger is one shared object, so setup must come before logging and
 * reset before the next setup. The run number, the formatter and the level set by the environment
 * decide how a line looks and where it goes. Credentials are masked on the way, and the redaction
 * tables pin which parts of a line are replaced. File modes are checked on disk.
 */
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Logging/VLMLogFormatter.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/EventsClient.h"
#include "Platform/System/LogFolder.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/sink.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test logs into its own scratch folder. TearDown resets the shared logger, so that sinks,
// levels and open files of one test do not reach the next.
class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override { nova::test::use_private_home(env_, scratch_.path()); }
  void TearDown() override { VLMLogger::shared().reset(); }

  std::string log_text() {
    // Lines may still sit in a buffer, so they have to be flushed before the files are read.
    VLMLogger::shared().flush();
    std::string all;
    // Joins the files in directory order, which is unspecified. Callers should look for single
    // lines and not for an order across files.
    for (const auto& entry : fs::directory_iterator(logs())) all += nova::test::read_file(entry.path());
    return all;
  }
  fs::path logs() const { return scratch_ / "logs"; }

  nova::test::ScratchFolder scratch_;
  nova::test::ScopedEnvironment env_;
};

TEST_F(LoggingTest, RunNumberCountsLaunchesFromOne) {
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults, logs());
  EXPECT_EQ(VLMLogger::shared().log_run, 1);
  log_error("inbox_sync first");
  EXPECT_THAT(log_text(), HasSubstr("[1] inbox_sync first\n"));
  // Ends the first run, so the setup below counts as a new launch.
  VLMLogger::shared().reset();

  // A second object on the same file shows that the number was stored on disk, not just kept in
  // memory.
  nova::UserDefaults reopened(scratch_ / "defaults.ini");
  EXPECT_EQ(reopened.integer_for_key("xlog_run"), 1);
  VLMLogger::shared().setup(VLMEnvironment::pub, &reopened, logs());
  EXPECT_EQ(VLMLogger::shared().log_run, 2);
}

TEST_F(LoggingTest, PublicBuildWritesEveryLevelToTheFile) {
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults, logs());
  // At this level all four kinds of line below reach the file.
  EXPECT_EQ(VLMLogger::shared().dynamic_level(), 31);
  EXPECT_EQ(VLMLogger::shared().logger_count(), 2u);  // system log and rolling file
  log_error("e_line");
  log_warn("w_line");
  log_info("i_line");
  log_verbose("v_line");
  std::string text = log_text();
  for (const char* line : {"[1] e_line\n", "[1] w_line\n", "[1] i_line\n", "[1] v_line\n"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }
}

// Mail subjects and addresses appear in info and verbose lines: they stay in the user's own files.
TEST_F(LoggingTest, SystemLogGetsErrorAndWarningLinesOnly) {
  // Keeps the last 16 lines in memory, so the test can read what would have gone to the system
  // log.
  auto system_log = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  // Must be replaced before setup, which builds the sinks. The lambda holds its own reference to
  // the buffer.
  VLMLogger::shared().make_system_log = [system_log] { return system_log; };
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults, logs());
  log_error("e_line");
  log_warn("w_line");
  log_info("i_line subject");
  log_verbose("v_line subject");
  VLMLogger::shared().flush();
  // Comparing the whole list also proves that the info and verbose lines are absent.
  EXPECT_EQ(system_log->last_formatted(), (std::vector<std::string>{"[1] e_line\n", "[1] w_line\n"}));
  EXPECT_THAT(log_text(), HasSubstr("[1] v_line subject\n"));  // the rolling file still has every level
}

TEST_F(LoggingTest, ReleaseBuildKeepsErrorsAndWarningsInTheFileOnly) {
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::prd, &defaults, logs());
  // Level 3 lets error and warning lines through and stops info and verbose, as the checks below
  // show.
  EXPECT_EQ(VLMLogger::shared().dynamic_level(), 3);
  EXPECT_EQ(VLMLogger::shared().logger_count(), 1u);  // no system log
  // Callers can ask this first and skip building a line that would be dropped.
  EXPECT_FALSE(log_enabled(VLMLogFlag::info));
  log_error("e_line");
  log_warn("w_line");
  log_info("i_line");
  log_verbose("v_line");
  std::string text = log_text();
  EXPECT_THAT(text, HasSubstr("e_line"));
  EXPECT_THAT(text, HasSubstr("w_line"));
  EXPECT_THAT(text, Not(HasSubstr("i_line")));
  EXPECT_THAT(text, Not(HasSubstr("v_line")));
}

TEST_F(LoggingTest, RollingFileKeepsThreeFiles) {
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults, logs());
  auto sink = VLMLogger::shared().fileLogger;
  ASSERT_TRUE(sink);
  // Lines dated on later days make the file logger roll over to a new file each day.
  auto now = spdlog::log_clock::now();
  // Each message lies 24 hours after the one before, the last 144 hours ahead. Six days would
  // leave at least six files if old ones were not removed.
  for (int day = 1; day <= 6; ++day) {
    std::string text = "day " + std::to_string(day);
    spdlog::details::log_msg msg(now + std::chrono::hours(24 * day), spdlog::source_loc{}, "nova",
                                 spdlog::level::info, text);
    // Goes straight to the sink, because a normal logging call would stamp the line with the
    // current time and no rollover would happen.
    sink->log(msg);
  }
  sink->flush();
  size_t files = std::distance(fs::directory_iterator(logs()), fs::directory_iterator());
  EXPECT_EQ(files, 3u);
  // The newest day must survive the removal. The "[1]" also shows that the sink itself applies the
  // formatter.
  EXPECT_THAT(log_text(), HasSubstr("[1] day 6"));
}

TEST_F(LoggingTest, LogFilesAndTheirFoldersAreOwnerOnlyWhateverTheUmask) {
  nova::test::ScopedUmask umask(0022);
  // The standard folder, as an older run left it: readable to others.
  const fs::path folder = nova::log_folder();
  // Created beforehand, so setup meets existing folders and has to narrow them, not just create
  // them with the right mode.
  fs::create_directories(folder);
  for (const fs::path& wide : {folder.parent_path(), folder}) chmod(wide.c_str(), 0755);
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  // Without a folder argument the logger uses the standard one, which lies in the private home set
  // up by the fixture.
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults);
  log_error("a line");
  VLMLogger::shared().flush();
  EXPECT_EQ(nova::test::mode_of(folder.parent_path()), 0700u);
  EXPECT_EQ(nova::test::mode_of(folder), 0700u);
  std::vector<fs::path> files(fs::directory_iterator(folder), fs::directory_iterator{});
  // Exactly one file is expected, since files[0] is used for the rest of the test.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(nova::test::mode_of(files[0]), 0600u);

  // A log file left readable to others is narrowed when the logger opens it again.
  chmod(files[0].c_str(), 0644);
  // Closes the file; without this the next setup would not be a fresh opening.
  VLMLogger::shared().reset();
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults);
  EXPECT_EQ(nova::test::mode_of(files[0]), 0600u);

  nova::EventsClient events(folder / "events.log");
  events.send("Launch");
  EXPECT_EQ(nova::test::mode_of(folder / "events.log"), 0600u);
  // Widened between two sends of the same client, so the mode has to be corrected when sending and
  // not just when the file is created.
  chmod((folder / "events.log").c_str(), 0644);
  events.send("Again");
  EXPECT_EQ(nova::test::mode_of(folder / "events.log"), 0600u);
}

TEST_F(LoggingTest, LinesBeforeSetupGoNowhere) {
  // Libraries and early start-up code may log before setup. With no sinks the line is dropped.
  log_error("lost");  // must not crash
  EXPECT_EQ(VLMLogger::shared().logger_count(), 0u);
}

TEST(LogFormatter, LineIsRunNumberInBracketsThenMessage) {
  VLMLogFormatter formatter;
  // The run number defaults to 0, so "[0]" marks a line formatted before a run was assigned.
  formatter.run = 3;
  EXPECT_EQ(formatter.formatLogMessage("inbox_sync"), "[3] inbox_sync");
  EXPECT_EQ(VLMLogFormatter().formatLogMessage(""), "[0] ");
}

TEST(StoreFatalError, LineNamesTheFileLineAndFunction) {
  // The path is cut to its last part, and the message follows on a second line, indented by two
  // spaces.
  EXPECT_EQ(VLMLogger::store_fatal_error_line("bad model", "/src/Platform/Data/Stack.cpp", 42, "open"),
            "\u2757 [Store: Fatal Error] Stack.cpp:42 open\n  \u21AA\uFE0E bad model\n");
}

TEST(StoreFatalError, EndsTheProcess) {
  // The call runs in a child process, so the test program itself survives. The empty pattern
  // accepts whatever the child prints.
  EXPECT_DEATH(VLMLogger::shared().store_fatal_error("boom", "f.cpp", 1, "fn"), "");
}

TEST(Redaction, CredentialsNeverReachALine) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A masked value ends where its surroundings say so: at & in a URL or form, at ; in a header, at
  // the closing quote in JSON. After "Authorization" the scheme goes too, while a lone "Bearer"
  // stays readable. In "grant_type=refresh_token" the credential's name is itself a value, so it
  // is kept, and so is "error code 5".
  const Case cases[] = {
      {"Authorization: Bearer ya29.a0AfH6SMBx", "Authorization: [redacted]"},
      {"header authorization=Basic dXNlcjpwYXNz; next", "header authorization=[redacted]; next"},
      {"sent Bearer abc.DEF-123_x to host", "sent Bearer [redacted] to host"},
      {"GET /token?access_token=secret123&x=1", "GET /token?access_token=[redacted]&x=1"},
      {"POST client_id=abc&client_secret=s3cr3t&grant_type=refresh_token",
       "POST client_id=abc&client_secret=[redacted]&grant_type=refresh_token"},
      {R"({"access_token":"tok","refresh_token": "ref","expires_in":3599})",
       R"({"access_token":"[redacted]","refresh_token": "[redacted]","expires_in":3599})"},
      {"redirect http://127.0.0.1:9004/?state=s&code=4/0Adeu5B", "redirect http://127.0.0.1:9004/?state=s&code=[redacted]"},
      {"token ya29.A0ARrdaM-xyz found", "token [redacted] found"},
      {"refresh 1//0gLkFfN5ab3_xyzTUV stored", "refresh [redacted] stored"},
      {"op_error 0 VLMListFoldersConnOperation error code 5", "op_error 0 VLMListFoldersConnOperation error code 5"},
      {"plain line", "plain line"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_secrets(c.in), c.out) << c.in;
}

// Every form a credential takes in a line, in the spellings headers, URLs, forms and JSON use.
TEST(Redaction, CredentialsAreMaskedInAnyCase) {
  using namespace std::string_literals;
  // std::string and not const char*, because some rows hold a NUL byte at which a C string would
  // end.
  struct Case {
    std::string in;
    std::string out;
  };
  // The name keeps its spelling and just the value is replaced, so "PASSWORD=hunter2" becomes
  // "PASSWORD=[redacted]". The s suffix makes a literal keep its full length past \0. "code"
  // counts only as a whole name: "zipcode=75001" and "error_code=5" stay as they are.
  const Case cases[] = {
      // Authorization headers and bearer tokens
      {"AUTHORIZATION: Bearer abc", "AUTHORIZATION: [redacted]"},
      {"Authorization=Basic dXNlcjpwYXNz", "Authorization=[redacted]"},
      {"sent BEARER abc.DEF to host", "sent BEARER [redacted] to host"},
      {"sent bearer abc to host", "sent bearer [redacted] to host"},
      // Google's access and refresh tokens on their own
      {"token YA29.A0ARrdaM-xyz found", "token [redacted] found"},
      {"stored 1//0GLKFFN5AB3_XYZ", "stored [redacted]"},
      // names of credentials with a value, in URLs, forms, headers and JSON
      {"GET /x?ACCESS_TOKEN=secret123&x=1", "GET /x?ACCESS_TOKEN=[redacted]&x=1"},
      {"GET /x?Access_Token=secret123", "GET /x?Access_Token=[redacted]"},
      {"grant_type=refresh_token&REFRESH_TOKEN=1x&client_id=c", "grant_type=refresh_token&REFRESH_TOKEN=[redacted]&client_id=c"},
      {R"({"ID_TOKEN": "eyJ.x.y"})", R"({"ID_TOKEN": "[redacted]"})"},
      {"Client_Secret: s3cr3t", "Client_Secret: [redacted]"},
      {R"({"CLIENT_SECRET":"s3cr3t"})", R"({"CLIENT_SECRET":"[redacted]"})"},
      {"CODE_VERIFIER=v3r1f13r&x=1", "CODE_VERIFIER=[redacted]&x=1"},
      {R"({"code_verifier":"v3r"})", R"({"code_verifier":"[redacted]"})"},
      {"PASSWORD=hunter2", "PASSWORD=[redacted]"},
      {"login Password: hunter2", "login Password: [redacted]"},
      {R"({"password":"hunter2"})", R"({"password":"[redacted]"})"},
      // authorization codes: after ?, after &, at the start of a form, under a JSON key
      {"http://127.0.0.1:9004/?CODE=4/0Adeu5B&state=s", "http://127.0.0.1:9004/?CODE=[redacted]&state=s"},
      {"http://127.0.0.1:9004/?state=s&CODE=4/0Adeu5B", "http://127.0.0.1:9004/?state=s&CODE=[redacted]"},
      {"code=4/0Adeu5B&redirect_uri=x", "code=[redacted]&redirect_uri=x"},
      {"Code=4/0Adeu5B", "Code=[redacted]"},
      {R"({"code":"4/0Adeu5B","state":"s"})", R"({"code":"[redacted]","state":"s"})"},
      {R"({"Code": "4/0Adeu5B"})", R"({"Code": "[redacted]"})"},
      {R"(params {'code': '4/0Adeu5B'})", R"(params {'code': '[redacted]'})"},
      // a NUL byte neither hides a credential nor cuts the line
      {"prefix\0?access_token=abc tail"s, "prefix\0?access_token=[redacted] tail"s},
      {"token ya29.abc\0rest of the line"s, "token [redacted]\0rest of the line"s},
      {"code=4/x&\0&CODE=4/y"s, "code=[redacted]&\0&CODE=[redacted]"s},
      // words that merely contain "code" are left alone
      {"barcode=1&zipcode=75001", "barcode=1&zipcode=75001"},
      {"?zipcode=75001&error_code=5", "?zipcode=75001&error_code=5"},
      {R"({"barcode":"123","postcode":"N1"})", R"({"barcode":"123","postcode":"N1"})"},
      {"decode failed, error code: 5", "decode failed, error code: 5"},
  };
  // PrintToString escapes the NUL bytes, so a failing row stays readable.
  for (const Case& c : cases) EXPECT_EQ(redact_secrets(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(Redaction, NonUtf8TextPassesThrough) {
  std::string text = "subject \xff\xfe bearer tok";
  // Bytes that are not valid UTF-8 must be neither dropped nor replaced, and they must not stop
  // the masking of what follows.
  EXPECT_EQ(redact_secrets(text), "subject \xff\xfe bearer [redacted]");
}

TEST_F(LoggingTest, LoggedLinesAreRedacted) {
  nova::UserDefaults defaults(scratch_ / "defaults.ini");
  VLMLogger::shared().setup(VLMEnvironment::pub, &defaults, logs());
  log_error("fetch failed Authorization: Bearer ya29.leak");
  std::string text = log_text();
  // Checks the whole path from the logging call to the file, where the tables above call the
  // masking function directly.
  EXPECT_THAT(text, Not(HasSubstr("ya29.leak")));
  EXPECT_THAT(text, HasSubstr("[1] fetch failed Authorization: [redacted]"));
}

// The event name is the version, "] " and the given name; without a version it starts at the
// bracket. No logger setup is needed, as events go to a file of their own.
TEST_F(LoggingTest, CustomEventNameCarriesTheVersionWithoutOpeningBracket) {
  auto& config = VLMConfig::shared();
  auto saved = config.app_version;
  config.app_version = std::nullopt;
  log_custom_event("Launch");
  config.app_version = "42";
  log_custom_event("Accounts", {{"count", int64_t{2}}});
  // The config is shared by the whole program, so the old version is put back before the checks
  // and later tests see it unchanged.
  config.app_version = saved;
  std::string events = nova::test::read_file(nova::EventsClient::shared().file());
  EXPECT_THAT(events, HasSubstr(R"("name":"] Launch")"));
  EXPECT_THAT(events, HasSubstr(R"("name":"42] Accounts")"));
  EXPECT_THAT(events, HasSubstr(R"("count":2)"));
}

TEST_F(LoggingTest, CustomEventsAreMaskedLikeLogLines) {
  const auto& file = nova::EventsClient::shared().file();
  // The event file belongs to a shared client and may already hold events from other tests. Its
  // size is noted so that just the new part is examined.
  const size_t before = fs::exists(file) ? nova::test::read_file(file).size() : 0;
  log_custom_event("open ?state=s&code=4/0Adeu5B", {{"access_token", std::string("secret123")},
                                                    {"header", std::string("Authorization: Bearer ya29.leak")},
                                                    {"form", std::string("code=4/0Other&x=1")},
                                                    {"count", int64_t{2}}});
  const std::string line = nova::test::read_file(file).substr(before);
  for (const char* secret : {"4/0Adeu5B", "secret123", "ya29.leak", "4/0Other"}) {
    EXPECT_THAT(line, Not(HasSubstr(secret)));
  }
  // parse throws on trailing text, so this also proves that the call appended a single event and
  // that masking left the JSON intact.
  const auto event = nlohmann::json::parse(line);  // still one JSON line
  // Starts with "] " because the shared config has no version here, which relies on the test above
  // restoring the old value.
  EXPECT_EQ(event["name"], "] open ?state=s&code=[redacted]");
  // "secret123" matches no pattern by itself; it is masked because of the attribute's name.
  EXPECT_EQ(event["attributes"]["access_token"], "[redacted]");
  EXPECT_EQ(event["attributes"]["header"], "Authorization: [redacted]");
  EXPECT_EQ(event["attributes"]["form"], "code=[redacted]&x=1");
  // Numbers pass through as numbers and are not turned into text.
  EXPECT_EQ(event["attributes"]["count"], 2);
}

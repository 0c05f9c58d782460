// The script messages of a viewer page: log lines and commands, and bodies of the wrong shape.
#include "PageRecorder.h"
#include "Viewer/Page/VLMDetailScriptEntry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Feeds message names and JSON bodies straight into VLMDetailScriptEntry::receive and checks both
// outputs: the "WK " lines caught by a LogCapture and the commands gathered by a VLMPageRecorder.
// Each table row builds its own capture and recorder, so one row's lines or commands never count
// for another. This helper counts occurrences, not lines, and moves on by one character after a
// hit, so overlapping matches count too.
std::size_t lines_with(const std::string& log, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

TEST(ScriptEntry, LogMessagesWriteTheErrorFirst) {
  nova::test::LogCapture log;
  VLMPageRecorder recorder;
  // The body names "log" before "err", yet the error line must be written first: the text order of
  // the keys does not decide.
  VLMDetailScriptEntry::receive("log", R"({"log":"trace line","err":"broken thing"})", &recorder);
  const std::string text = log.text();
  const auto err = text.find("WK err broken thing");
  const auto trace = text.find("WK log trace line");
  ASSERT_NE(err, std::string::npos) << text;
  ASSERT_NE(trace, std::string::npos) << text;
  EXPECT_LT(err, trace);
  EXPECT_TRUE(recorder.commands.empty());
}

TEST(ScriptEntry, BodiesOfTheWrongShapeAndOtherNames) {
  struct Case {
    const char* name;
    const char* body;
    const char* logged;  // nothing when empty
    std::size_t commands;
  };
  const Case cases[] = {
      {"log", R"(["not", "a", "dict"])", "WK log not a dict", 0},
      {"log", R"("text")", "WK log not a dict", 0},
      {"log", "{}", "", 0},
      {"log", R"({"log":{"nested":1}})", R"(WK log {"nested":1})", 0},
      {"msg", R"(["vlm_multi_select_trash"])", "WK msg not a dict", 0},
      {"msg", "null", "WK msg not a dict", 0},
      {"msg", R"({"vlm_star":"a_b"})", "", 1},
      {"other", R"({"vlm_star":"a_b"})", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.body);
    nova::test::LogCapture log;
    VLMPageRecorder recorder;
    VLMDetailScriptEntry::receive(c.name, c.body, &recorder);
    const std::string text = log.text();
    if (*c.logged) {
      EXPECT_EQ(lines_with(text, c.logged), 1u) << text;
    } else {
      EXPECT_EQ(text.find("WK "), std::string::npos) << text;
    }
    EXPECT_EQ(recorder.commands.size(), c.commands);
  }
}

TEST(ScriptEntry, ACommandReachesTheHandlerWhole) {
  VLMPageRecorder recorder;
  VLMDetailScriptEntry::receive("msg", R"({"vlm_label_select":"f-1","vlm_star":"a_b"})", &recorder);
  // Stops the test here when no command came, because commands[0] below would read past the end.
  ASSERT_EQ(recorder.commands.size(), 1u);
  // Two keys in one body stay one command. JSON objects compare equal whatever the order of their
  // keys.
  EXPECT_EQ(recorder.commands[0], (nlohmann::json{{"vlm_label_select", "f-1"}, {"vlm_star", "a_b"}}));
}

}  // namespace

/*
 * Pins the reply and forward prefix lists and how a subject is tested against them. The two
 * answers are independent: "vs:" and "aw:" stand in both lists, so such a subject counts as a
 * reply and a forward at once.
 */
#include "Actions/Subjects/VLMSubjectPrefixes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace VLMSubjectPrefixes;

TEST(SubjectPrefixes, BothListsHoldTheirEntriesInOrderAndAreMadeOnce) {
  EXPECT_EQ(forward_prefixes(),
            (std::vector<std::string>{"fw:", "fwd:", "vs:", "doorst:", "vl:", "tr:", "wg:", "πρθ:", "i:", "fs:",
                                      "trs:", "vb:", "rv:", "enc:", "pd:", "İlt:", "aw:", "הועבר:"}));
  EXPECT_EQ(reply_prefixes(),
            (std::vector<std::string>{"re:", "ris:", "關於/关于:", "antw:", "vs:", "aw:", "απ:", "σχετ:", "תגובה:", "vá:",
                                      "r:", "rif:", "sv:", "bls:", "sv:", "odp:", "ynt:"}));
  // Equal addresses mean that each call returns the same list and not a fresh copy.
  EXPECT_EQ(&forward_prefixes(), &forward_prefixes());
  EXPECT_EQ(&reply_prefixes(), &reply_prefixes());
}

TEST(SubjectPrefixes, SubjectsAreMatchedInAnyCase) {
  struct Case {
    const char* subject;
    bool reply;
    bool forward;
  };
  // The entry "關於/关于:" matches either side of its slash but not the whole text. A prefix counts
  // only at the start of the subject and with its colon.
  const std::vector<Case> cases = {
      {"VS: x", true, true},       {"aw: x", true, true},     {"Aw: x", true, true},
      {"İLT: x", false, true},     {"ilt: x", false, false},  // a plain i is not the dotted capital lower-cased
      {"關於: x", true, false},    {"关于: x", true, false},  {"關於/关于: x", false, false},
      {"RE: x", true, false},      {"Fwd: x", false, true},   {"ΑΠ: x", true, false},
      {"ΠΡΘ: x", false, true},     {"SV: x", true, false},    {"re x", false, false},
      {"x re: y", false, false},   {"", false, false},        {"הועבר: x", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(is_reply(c.subject), c.reply);
    EXPECT_EQ(is_forward(c.subject), c.forward);
  }
}

}  // namespace

/*
 * Pins the mapping between action types, their stored texts and their numbers. A round trip over
 * the numbers below vlm_action_type_count shows that both directions agree, and a table of literal
 * pairs catches a change that alters both directions alike. The remaining tests feed input that
 * names no case: the text lookup gives an empty optional, vlm_action_type_of falls back to none,
 * and from_number refuses numbers outside the enum.
 */
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(VLMActionType, EveryCaseComesBackFromItsOwnText) {
  std::set<std::string_view> texts;
  for (int number = 0; number < vlm_action_type_count; ++number) {
    const auto type = static_cast<vlm_action_type>(number);
    const std::string_view text = vlm_action_type_text(type);
    EXPECT_EQ(vlm_action_type_from_text(text), type) << text;
    texts.insert(text);
  }
  // The set drops duplicates, so 64 pins the number of cases as well: a 65th case with its own
  // text fails here too.
  EXPECT_EQ(texts.size(), 64u) << "two cases share a text";
}

TEST(VLMActionType, TextsThatDifferFromTheirCaseNamesAndTheNumbersRoutingTests) {
  struct Case {
    vlm_action_type type;
    int number;
    const char* text;
  } cases[] = {
      {vlm_action_type::none, 0, "action_none"},
      {vlm_action_type::delete_, 9, "action_delete"},
      {vlm_action_type::refresh_inbox_action, 16, "action_refresh"},
      {vlm_action_type::compose, 17, "action_compose"},
      {vlm_action_type::reply_all, 19, "action_replyall"},
      {vlm_action_type::compose_custom, 22, "action_compose_custom"},
      {vlm_action_type::toggle_single_thread_message, 32, "action_toggle_thread_message"},
      {vlm_action_type::show_message_render_content, 39, "action_show_message_content"},
      {vlm_action_type::find_draft, 44, "action_find_draft"},
      {vlm_action_type::send_draft, 49, "action_send_draft"},
      {vlm_action_type::act_account_group, 59, "action_account_group"},
      {vlm_action_type::act_group, 60, "action_group"},
      {vlm_action_type::thread_info, 63, "action_thread_info"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.type), c.number) << c.text;
    EXPECT_EQ(vlm_action_type_text(c.type), c.text);
    EXPECT_EQ(vlm_action_type_from_text(c.text), c.type) << c.text;
  }
}

TEST(VLMActionType, OnlyTheExactTextNamesAType) {
  for (const char* text : {"action_reply_all", "action_refresh_inbox_action", "action_act_group", "Action_archive",
                           "action_archive ", "archive", ""}) {
    EXPECT_FALSE(vlm_action_type_from_text(text)) << '"' << text << '"';
  }
  EXPECT_EQ(vlm_action_type_of(std::nullopt), vlm_action_type::none);
  // The text of reply_all is "action_replyall", so a text built from the case name is unknown and
  // ends as none.
  EXPECT_EQ(vlm_action_type_of("action_reply_all"), vlm_action_type::none);
  EXPECT_EQ(vlm_action_type_of("action_trash"), vlm_action_type::trash);
}

TEST(VLMActionType, RunStatesAndAnswersFromTheirNumbers) {
  EXPECT_EQ(from_number<vlm_action_run_state>(0), vlm_action_run_state::created);
  EXPECT_EQ(from_number<vlm_action_run_state>(5), vlm_action_run_state::canceled);
  EXPECT_EQ(from_number<calendar_action>(0), calendar_action::none);
  EXPECT_EQ(from_number<calendar_action>(3), calendar_action::maybe);
  // Cut to 16 bits, 65536 + 4 would become 4, a valid state. The range therefore has to be checked
  // on the 64-bit number, before any narrowing.
  for (std::int64_t outside : {6, -1, 65536 + 4}) EXPECT_FALSE(from_number<vlm_action_run_state>(outside)) << outside;
  for (std::int64_t outside : {4, -1, 65536 + 1}) EXPECT_FALSE(from_number<calendar_action>(outside)) << outside;
}

}  // namespace

// The label requests: what goes into the path and the body.
#include "Sync/Folders/VLMGmailLabelList.h"
#include "Sync/Folders/VLMGmailLabelQueries.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(GmailLabelQueries, AChangeSendsOnlyTheFieldsTheCallerFilled) {
  VLMGmailLabel rename;
  rename.id = "Label_1";
  rename.name = "Job";
  VLMGmailLabel recolour;
  recolour.id = "Label_1";
  recolour.color = VLMGmailLabel::Color{"#434343", "#ffffff"};
  VLMGmailLabel half_colour;
  half_colour.color = VLMGmailLabel::Color{"#434343", std::nullopt};
  const struct {
    VLMGmailLabel label;
    json body;
  } cases[] = {
      {rename, {{"id", "Label_1"}, {"name", "Job"}}},
      {recolour, {{"id", "Label_1"}, {"color", {{"textColor", "#434343"}, {"backgroundColor", "#ffffff"}}}}},
      {half_colour, {{"color", {{"textColor", "#434343"}}}}},
      {VLMGmailLabel{}, json::object()},
  };
  for (const auto& c : cases) {
    const nova::google::Query patch = vlm_gmail_labels::patch_query("Label_1", c.label);
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.path, "/gmail/v1/users/me/labels/Label_1");
    ASSERT_TRUE(patch.json_body);
    EXPECT_EQ(json::parse(*patch.json_body), c.body) << *patch.json_body;
  }

  VLMGmailLabel created;
  created.name = "new label";
  const nova::google::Query create = vlm_gmail_labels::create_query(created);
  EXPECT_EQ(create.method, "POST");
  EXPECT_EQ(create.path, "/gmail/v1/users/me/labels");
  EXPECT_EQ(json::parse(*create.json_body), (json{{"name", "new label"}}));
}

TEST(GmailLabelQueries, ALabelIdCannotChangeWhichCallIsMade) {
  EXPECT_EQ(vlm_gmail_labels::get_query("../threads?x=1").path, "/gmail/v1/users/me/labels/..%2Fthreads%3Fx%3D1");
  const nova::google::Query remove = vlm_gmail_labels::delete_query("Label 2");
  EXPECT_EQ(remove.method, "DELETE");
  EXPECT_EQ(remove.path, "/gmail/v1/users/me/labels/Label%202");
  EXPECT_TRUE(remove.changes_state);
}

TEST(GmailLabelQueries, AnAnswerIsReadAsALabelWithItsCounters) {
  const VLMGmailLabel label = vlm_gmail_label::label_from_json(
      R"({"id": "INBOX", "name": "INBOX", "type": "system", "messagesTotal": 7, "threadsUnread": 2})");
  EXPECT_EQ(label.id, "INBOX");
  EXPECT_EQ(label.messagesTotal, 7);
  EXPECT_EQ(label.messagesUnread, std::nullopt);
  EXPECT_EQ(label.threadsUnread, 2);
  EXPECT_FALSE(label.color);
}

}  // namespace

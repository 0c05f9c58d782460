/*
 * Pins what a request holds when it is built from a folder alone, so that code filling one needs
 * to set just the parts its command uses.
 */
#include "Actions/Records/VLMRunActionInfo.h"
#include "Store/TwoAccountsFixture.h"

namespace {

class RunActionInfoTest : public VLMTwoAccountsFixture {};

TEST_F(RunActionInfoTest, ANewRequestHoldsOnlyItsFolder) {
  const ObjectId inbox = alice.folders.at(folder_type::inbox);
  stack->perform_read([&](Transaction& t) {
    const VLMRunActionInfo info(VLMShadowRef<VLMFolder>(VLMFolder(t.object(inbox))));
    EXPECT_EQ(info.current_folder.id(), inbox);
    EXPECT_EQ(info.action_type, vlm_action_type::none);
    // The default is a real choice and not a none value, so this field alone does not tell whether
    // a calendar command was requested; action_type does.
    EXPECT_EQ(info.calendar_action, calendar_action::accept);
    EXPECT_FALSE(info.zguid_message || info.gmail_message_id || info.gmail_message_mail);
    EXPECT_FALSE(info.threads || info.messages || info.addresses || info.attachments);
    EXPECT_FALSE(info.folder_jolly);
    EXPECT_FALSE(info.folders_add || info.folders_remove || info.folders_add_type || info.folders_remove_type);
    EXPECT_FALSE(info.block || info.local_block);
    EXPECT_FALSE(info.composer_bag || info.compose_message || info.draft_info);
  });
}

}  // namespace

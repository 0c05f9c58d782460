// Registers VLMActionDraftCRUDOperation in the run chain's table for the records
// "action_find_draft", "action_get_draft", "action_create_draft", "action_update_draft" and
// "action_delete_draft" (the send action asks the table for the update's operation as its
// upload step). Call it at start-up, beside vlm_install_action_operations; calling it again
// changes nothing.
#pragma once

void vlm_install_draft_operations();

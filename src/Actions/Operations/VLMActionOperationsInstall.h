// Registers the operations of this folder in the run chain's table: the label-changing types
// (archive, read, unread, star, unstar, spam, unspam, modify_label, move_to, move_to_inbox),
// trash, delete, open_message, send_draft and the answer to a calendar invitation (modify_calendar,
// Actions/Calendar). Calling it again changes nothing.
#pragma once

void vlm_install_action_operations();

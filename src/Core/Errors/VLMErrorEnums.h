// The error enumerations of every area; codes are the cases' 0-based positions.
#pragma once

#include "Core/Errors/VLMError.h"

// Cases must be bare names. An explicit value such as "a = 5" would break the match between code
// and position, and its text would end up in the case name.
VLM_ERROR_ENUM(html_manager_error, invalid_resource);

// Inserting or reordering cases changes the codes of those behind: state_mismatch is 1 and
// missing_configuration 3, and the code is what the user's generic message shows.
VLM_ERROR_ENUM(login_error, cancel, state_mismatch, missing_code, missing_configuration);

// The preprocessor turns a line break in the list into a blank, which is trimmed when the name is
// looked up, so long lists may wrap freely.
VLM_ERROR_ENUM(generic_error, generic_error, invalid_directory, missing_directory, invalid_image,
               missing_environment, missing_apn_token, missing_device_type);

// missing_path has code 1 here and also in icon_error; the two remain unequal because comparison
// includes the enumeration's name.
VLM_ERROR_ENUM(attachment_error, not_downloaded, missing_path, parse_tnef, parse_mco_message, invalid_mco_attachment,
               invalid_mco_attachment_data, invalid_cal_event, no_cal_events);

VLM_ERROR_ENUM(imap_error, missing_session, missing_idle_op, missing_finfo_op);

// The number in history_404 is only part of its name: its code is 15. Names reach the logs exactly
// as spelled here, so renaming a case changes the logged text.
VLM_ERROR_ENUM(gmail_error, invalid_url, user_canceled, create_ouath_config, no_query, missing_query,
               invalid_calendar_id, invalid_calendar_event_uid, skip_execute_query, missing_oauth_state,
               missing_service, missing_batch_result, missing_calendar_event, missing_calendar_event_action,
               missing_watch_response, missing_response, history_404);

VLM_ERROR_ENUM(path_error, invalid_path, invalid_app_path, invalid_data_path, invalid_file_path, invalid_render_path,
               already_exist);

VLM_ERROR_ENUM(icon_error, missing_mail, missing_path, missing_message, contacts_not_authorized, wrong_avatar_url);

// Some names, such as missing_selected_folder, also occur in action_error; the log form puts the
// enumeration in front and so tells them apart.
VLM_ERROR_ENUM(draft_error, missing_selected_folder, missing_selected_folder_account, missing_draft_folder,
               missing_sender_account, missing_sender_mail, missing_sender, missing_enabled_accounts,
               missing_composer_info, missing_composer_message, missing_draft, missing_draft_shadow,
               missing_gmail_draft, missing_recipient, missing_mime, cannot_create_draft, cannot_delete_recipient);

VLM_ERROR_ENUM(operation_error, invalid_input, invalid_parameter, not_implemented, missing_operation);

// Like the other lists without a branch in own_message, these cases show the user only the
// enumeration's name and the code.
VLM_ERROR_ENUM(render_error, missing_render_path, missing_render_url, missing_html_template, missing_thread,
               missing_messages);

// Users read the same generic sentence for every case here; the log text alone tells which one
// occurred.
VLM_ERROR_ENUM(action_error, cannot_execute_none, cannot_execute_unmapped, cannot_execute_group,
               cannot_execute_action_operation_mismatch, missing_action, missing_undo_action, action_is_not_undoable,
               action_is_not_redoable, missing_run_action_info, missing_action_type, missing_sub_actions,
               missing_selected_folder, missing_current_folder, missing_threads, missing_messages,
               missing_threads_messages, missing_account, missing_messageid, missing_folderid, missing_threadid,
               missing_zguid);

// The message "Invalid Action" is chosen by the enumeration and not by the code, so a second case
// would show it too unless own_message is extended.
VLM_ERROR_ENUM(js_error, invalid_action);

// Three cases have a message of their own: invalid_email (2), account_mail_already_exist (3) and
// cannot_tweet (44). The others, new ones included, get the generic sentence until own_message
// names them. Adding at the end keeps the existing codes.
VLM_ERROR_ENUM(data_error, bypass_op, generic_error, invalid_email, account_mail_already_exist, missing_sendas,
               missing_email, missing_token_data, missing_identifier, missing_data, missing_account_info,
               missing_transaction, missing_account, missing_aliases, missing_accounts, missing_labels,
               missing_folders, missing_folder, missing_folder_crud, missing_signature, missing_message,
               missing_messages, missing_thread, missing_threads, missing_thread_id, missing_zguid, missing_messageid,
               missing_attachment, missing_attachment_data, missing_attachments, missing_attachmentid,
               missing_historyid, missing_labelid, missing_history_list, missing_history, missing_body_part,
               missing_color, missing_account_state, missing_folder_type, missing_date, missing_add_account_choice,
               missing_search_info, missing_search_index, cannot_create_address, cannot_save_attachment_to_disk,
               cannot_tweet, app_cycle_not_active, missing_filter_info, missing_refresh_info,
               missing_multiple_refresh_info, missing_add_account_view_controller, missing_operation,
               unsupported_configuration, server_registration, invalid_calendar);

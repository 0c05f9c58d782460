/*
 * Supplies only the request; the base decodes the answer with `list_from_json`.
 */
#include "Sync/Folders/VLMListFoldersGmailOperation.h"

#include "Sync/Folders/VLMGmailLabelQueries.h"

nova::google::ServiceQuery VLMListFoldersGmailOperation::build_query() { return vlm_gmail_labels::list_query(); }

/*
 * Overwrites the process-wide limits one at a time; requests built earlier keep the values they
 * copied.
 */
#include "Sync/Refresh/VLMRefreshConfiguration.h"

void VLMRefreshConfiguration::use_service_settings() {
  max_history_result = 1000;
  max_history_gmail_fetch_results = 100;
  max_history_id_span_for_reset = 5;
  max_list_result = 20;
  max_list_gmail_fetch_results = 20;
  max_sync_result = 200;
  max_sync_gmail_fetch_results = 200;
}

/*
 * Holds one lazily made table per service and clears an account from both in a fixed order, Gmail
 * first.
 */
#include "Accounts/Google/VLMGoogleServiceTables.h"

std::shared_ptr<VLMGoogleServiceTables::Table> VLMGoogleServiceTables::table(query_service_mode mode) {
  static const auto gmail = std::make_shared<Table>(gmail_table_name);
  static const auto calendar = std::make_shared<Table>(calendar_table_name);
  return mode == query_service_mode::service_calendar ? calendar : gmail;
}

void VLMGoogleServiceTables::remove_account(const std::string& mail, std::function<void()> done) {
  auto calendar = table(query_service_mode::service_calendar);
  // The calendar removal is queued from inside the Gmail one, so `done` runs after both. It is
  // also called when a table hands over a null map.
  table(query_service_mode::service_gmail)->perform([mail, calendar, done = std::move(done)](Table::map_type* dict) {
    if (dict) dict->erase(mail);
    calendar->perform([mail, done](Table::map_type* calendar_dict) {
      if (calendar_dict) calendar_dict->erase(mail);
      if (done) done();
    });
  });
}

/*
 * Reads a folder's date bounds with one-row queries and writes the folder, then its snapshot,
 * within one transaction. Both bounds come from the same helper, which differs only in sort
 * direction, and the snapshot is filled from the folder's final values.
 */
#include "Sync/Refresh/VLMListMaxMinMessageDateFolderDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

namespace {

using nova::data::Key;

// The internal_date of the folder's first sort row in that order (rows without a date left out).
std::optional<nova::data::Date> bound(const VLMFolder& folder, bool newest, nova::data::Transaction& transaction) {
  // The flag is the ascending one: newest = true passes false, so the largest date comes first and
  // the limit of 1 is enough.
  const auto rows = VLMThreadSort::fetch(transaction, VLMThreadSort::request()
                                                          .where(Key("folder") == folder && Key("internal_date").is_not_null())
                                                          .order_by("internal_date", !newest)
                                                          .limit(1));
  if (rows.empty()) return std::nullopt;
  return rows.front().internal_date();
}

}  // namespace

VLMMessageDateBounds VLMListMaxMinMessageDateFolderDataOperation::transaction_body(nova::data::Transaction& transaction) {
  VLMFolder folder = folder_shadow ? folder_shadow->folder.in(transaction) : VLMFolder();
  // A missing snapshot also arrives here as an empty folder, so this check covers the unguarded
  // folder_shadow uses at the end.
  if (!folder) throw VLMError(data_error::missing_folder);
  if (folder.gmailMessagesTotal() == 0) {
    if (folder.max_message_date()) folder.set_max_message_date(std::nullopt);
    if (folder.min_message_date()) folder.set_min_message_date(std::nullopt);
  } else {
    const auto newest = bound(folder, true, transaction);
    if (newest != folder.max_message_date()) folder.set_max_message_date(newest);
    // Tests the value just stored: without dated rows the newest is absent and a second query
    // would find nothing either.
    if (folder.max_message_date()) {
      const auto oldest = bound(folder, false, transaction);
      if (oldest != folder.min_message_date()) folder.set_min_message_date(oldest);
    }
  }
  folder_shadow->max_message_date = folder.max_message_date();
  folder_shadow->min_message_date = folder.min_message_date();
  return {folder.max_message_date(), folder.min_message_date()};
}

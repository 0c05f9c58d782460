// Rebuilding a thread's sort rows (newest and oldest live message per folder) and its All Mail row.
#include "Core/Dates/VLMDateUtility.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Threads/VLMAccountFolders.h"
#include "Store/Threads/VLMMessageOrder.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <charconv>
#include <map>

using nova::data::Date;
using nova::data::ObjectId;
using vlm_threads::is_type;

namespace {

using FolderMessages = std::map<ObjectId, std::pair<VLMFolder, VLMMessage>>;

// The live messages oldest first, each with its folders read once.
struct DatedMessages {
  std::vector<VLMMessage> messages;
  // Runs parallel to messages: folders[i] holds the folders of messages[i], so both vectors must
  // keep the same length and order.
  std::vector<std::vector<VLMFolder>> folders;
};

DatedMessages dated_messages(const VLMThread& thread) {
  DatedMessages dated;
  dated.messages = VLMThreadUtility::get_sorted_messages(thread, true);
  dated.folders.reserve(dated.messages.size());
  for (const VLMMessage& message : dated.messages) dated.folders.push_back(message.folders());
  return dated;
}

// For every folder of the messages, the first message met walking from the newest (or the oldest).
FolderMessages first_per_folder(const DatedMessages& dated, bool from_newest) {
  FolderMessages firsts;
  const std::size_t n = dated.messages.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Walking from the newest turns the index round: with n = 3, k = 0, 1, 2 visits 2, 1, 0. k
    // stays below n, so the unsigned subtraction can't wrap.
    const std::size_t i = from_newest ? n - 1 - k : k;
    // try_emplace leaves an existing entry alone, so the first message met wins. With an older
    // message in the inbox and a newer one in inbox and starred, the newest walk gives both
    // folders the newer message; the oldest walk gives the inbox the older one and starred the
    // newer one.
    for (const VLMFolder& folder : dated.folders[i]) firsts.try_emplace(folder.object_id(), folder, dated.messages[i]);
  }
  return firsts;
}

// The day numbers of one pass over a thread's rows, worked out once per date: the rows of a
// thread mostly carry the same few dates, and each day_number looks at the time zone.
class PassDays {
 public:
  std::int32_t of(const std::optional<Date>& date) {
    if (!date) return 0;
    for (const auto& [known, day] : known_)
      if (known == *date) return day;
    // Reached only by a date not yet met in this pass; absent dates were answered with 0 above and
    // are not stored.
    const std::int32_t day = VLMSortThreadUtility::day_number(date);
    known_.emplace_back(*date, day);
    return day;
  }

 private:
  std::vector<std::pair<Date, std::int32_t>> known_;
};

void write_all_mail(const VLMThread& thread, nova::data::Transaction& transaction,
                    const std::vector<VLMMessage>& oldest_first, PassDays& days);

// Seconds since 1970 kept to the microsecond; absent dates as 0.
std::int64_t time_of(const std::optional<Date>& date) { return date ? nova::data::date_to_stored(*date) : 0; }

// In the microsecond units that time_of gives.
constexpr std::int64_t one_second = 1'000'000;

// Writes the newest side of a row. A null message goes together with with_internal_date = false,
// as in write_all_mail: the date is then cleared, the day becomes 0 and the internal date keeps
// its value.
void set_newest(const VLMThreadSort& row, const VLMMessage& message, bool with_internal_date, PassDays& days) {
  row.set_message(message);
  row.set_date(message ? message.date() : std::nullopt);
  if (with_internal_date) row.set_internal_date(message.internal_date());
  // The day is worked out from the date just stored in the row, so set_date has to come first.
  row.set_day(days.of(row.date()));
}

// The mirror of set_newest for the inverse fields, with the same rule for null messages.
void set_oldest(const VLMThreadSort& row, const VLMMessage& message, bool with_internal_date, PassDays& days) {
  row.set_inverse_message(message);
  row.set_inverse_date(message ? message.date() : std::nullopt);
  if (with_internal_date) row.set_inverse_internal_date(message.internal_date());
  row.set_inverse_day(days.of(row.inverse_date()));
}

bool touches_lists(const VLMFolder& folder) {
  return is_type(folder, folder_type::starred) || is_type(folder, folder_type::unread);
}

}  // namespace

std::int32_t VLMSortThreadUtility::day_number(const std::optional<Date>& date) {
  if (!date) return 0;
  const VLMDateFormatter& formatter = VLMDateUtility::today_formatter();
  // A thread's rows mostly carry the same few dates: the last one is remembered per thread,
  // with the time zone and locale it was worked out in.
  thread_local std::optional<Date> last_date;
  thread_local std::string last_made_for;
  thread_local std::int32_t last_value = 0;
  // date holds a value here, so a still empty last_date can't match and the first call on each OS
  // thread falls through. A changed made_for text also misses, and the day is worked out again.
  if (last_date == date && last_made_for == formatter.made_for()) return last_value;
  const std::string text = formatter.string_from_date(*date);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus sign but no leading plus, so a plus is stepped over first.
  if (begin != end && *begin == '+') ++begin;
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole text has to be one number that fits 32 bits. "20240305" gives 20240305; an empty
  // text, an overflow or trailing characters as in "20240305x" give 0, even where from_chars has
  // already put the leading digits into value.
  if (begin == end || ec != std::errc() || ptr != end) value = 0;
  last_date = date;
  last_made_for = formatter.made_for();
  last_value = value;
  return value;
}

// Works from one snapshot of the live messages: the newest ones advance or create rows, the oldest
// ones pull the inverse side back, then rows whose folder has no live message left are deleted.
// All Mail, pending actions and the redraw trigger follow.
void VLMSortThreadUtility::sort_thread(const VLMThread& thread, nova::data::Transaction& transaction) {
  if (!thread) return;
  const DatedMessages dated = dated_messages(thread);
  const FolderMessages newest = first_per_folder(dated, true);
  const FolderMessages oldest = first_per_folder(dated, false);
  PassDays days;

  std::map<ObjectId, VLMThreadSort> rows;
  for (const VLMThreadSort& row : thread.sort_threads()) {
    const VLMFolder folder = row.folder();
    if (!folder || !row.message()) {
      log_warn("missing folder message in sort_thread");
      // The row stays out of the map, so if its folder still holds a live message, the next loop
      // creates a new row for it.
      transaction.delete_object(row.object());
      continue;
    }
    rows[folder.object_id()] = row;
  }

  bool touch = false;
  for (const auto& [id, entry] : newest) {
    const auto& [folder, message] = entry;
    const std::int64_t t_new = time_of(message.date());
    if (auto found = rows.find(id); found != rows.end()) {
      const VLMThreadSort& row = found->second;
      const std::optional<Date> row_date = row.message().date();
      // Compares with the date of the row's linked message, not with the copy kept in the row.
      // Equal dates leave the row alone; if the linked message has no date, a time after the start
      // of 1970 counts as newer.
      const bool newer = row_date ? t_new > nova::data::date_to_stored(*row_date) : t_new > 0;
      if (newer) set_newest(row, message, true, days);
    } else {
      VLMThreadSort row = VLMThreadSort::create(transaction);
      row.set_folder(folder);
      row.set_thread(thread);
      set_newest(row, message, true, days);
      set_oldest(row, message, true, days);
      if (touches_lists(folder)) touch = true;
    }
  }

  for (const auto& [id, entry] : oldest) {
    const auto found = rows.find(id);
    if (found == rows.end()) continue;
    const VLMThreadSort& row = found->second;
    const VLMMessage& message = entry.second;
    const std::int64_t t_old = time_of(message.date());
    const VLMMessage inverse = row.inverse_message();
    // Without a dated inverse message the limit is put one second after t_old, so the test below
    // succeeds and the oldest side gets filled in. Otherwise only a strictly earlier message
    // replaces it.
    const std::int64_t t_inv =
        inverse && inverse.date() ? nova::data::date_to_stored(*inverse.date()) : t_old + one_second;
    if (t_old < t_inv) set_oldest(row, message, true, days);
  }

  for (const auto& [id, row] : rows) {
    const VLMFolder folder = row.folder();
    // All Mail is passed over because write_all_mail decides whether its row stays.
    if (is_type(folder, folder_type::all_mail) || newest.count(id) != 0) continue;
    if (touches_lists(folder)) touch = true;
    transaction.delete_object(row.object());
  }

  // Reads the thread's rows again and decides by their number, so it has to follow the creations
  // and deletions above.
  write_all_mail(thread, transaction, dated.messages, days);
  apply_pending_actions(thread);
  if (touch) touch_sort_rows(thread);
}

void VLMSortThreadUtility::sort_all_mail(const VLMThread& thread, nova::data::Transaction& transaction) {
  PassDays days;
  write_all_mail(thread, transaction, VLMThreadUtility::get_sorted_messages(thread, true), days);
}

namespace {

void write_all_mail(const VLMThread& thread, nova::data::Transaction& transaction,
                    const std::vector<VLMMessage>& oldest_first, PassDays& days) {
  const std::vector<VLMThreadSort> rows = thread.sort_threads();
  VLMThreadSort all_mail;
  for (const VLMThreadSort& row : rows)
    if (is_type(row.folder(), folder_type::all_mail)) {
      all_mail = row;
      break;
    }
  // rows includes the All Mail row itself, so a size of 1 means that no folder row is left beside
  // it.
  if (all_mail && rows.size() == 1) {
    transaction.delete_object(all_mail.object());
    return;
  }
  if (!all_mail) {
    const VLMFolder folder = vlm_threads::account_folder_of_type(thread.account(), folder_type::all_mail);
    if (!folder) return;
    all_mail = VLMThreadSort::create(transaction);
    all_mail.set_folder(folder);
    all_mail.set_thread(thread);
  }
  // The list is ascending, so back is the newest message and front the oldest. Both sides are
  // rewritten without comparing dates; an empty list stores null messages, no dates and day 0.
  set_newest(all_mail, oldest_first.empty() ? VLMMessage{} : oldest_first.back(), false, days);
  set_oldest(all_mail, oldest_first.empty() ? VLMMessage{} : oldest_first.front(), false, days);
}

}  // namespace

void VLMSortThreadUtility::touch_sort_rows(const VLMThread& thread) {
  nova::data::Transaction& transaction = thread.object().transaction();
  for (const VLMThreadSort& row : thread.sort_threads()) row.set_trigger_date(transaction.now());
}

/*
 * Keeps searched texts under their lower-cased form and trims the list by date. Saving does not
 * prune, so a caller that wants the bound kept calls prune_saved_searches as well, in a write
 * transaction.
 */
#include "Store/Queries/VLMSavedSearchUtility.h"

#include <glib.h>

#include <algorithm>

using nova::data::Key;

namespace {

// Unicode lower case for UTF-8 text; other bytes keep their value, ASCII letters lowered.
std::string lower_case(const std::string& text) {
  // g_utf8_strdown needs valid UTF-8. With a length given, validation also fails on a zero byte,
  // so such text takes the ASCII path below.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lowered);
    g_free(lowered);
    return result;
  }
  std::string result = text;
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return result;
}

}  // namespace

VLMSavedSearch VLMSavedSearchUtility::save_search(const std::string& text, nova::data::Transaction& transaction) {
  const std::string lowered = lower_case(text);
  // The lowered text is the key, so "Foo" and "foo" share one row. A repeated search keeps its
  // first date and does not move up in the pruning order.
  if (VLMSavedSearch stored =
          VLMSavedSearch::fetch_one(transaction, VLMSavedSearch::request().where(Key("search") == lowered)))
    return stored;
  VLMSavedSearch saved = VLMSavedSearch::create(transaction);
  saved.set_search(lowered);
  saved.set_date(transaction.now());
  return saved;
}

void VLMSavedSearchUtility::prune_saved_searches(nova::data::Transaction& transaction) {
  const auto all = VLMSavedSearch::fetch(transaction, VLMSavedSearch::request().order_by("date", false));
  // Newest come first: of 12 rows, indexes 10 and 11 are deleted; with ten or fewer the loop does
  // not run.
  for (std::size_t i = kept_searches; i < all.size(); ++i) transaction.delete_object(all[i].object());
}

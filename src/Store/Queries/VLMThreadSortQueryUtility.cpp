/*
 * Builds the message list's filter from the selected account, folder and search. Conditions are
 * collected in a map from key path to value, so that the unified account, a search and the Spam
 * and Trash folders can each replace or drop earlier ones. What remains is joined with "and", and
 * thread_list_clauses adds the order and prefetching.
 */
#include "Store/Queries/VLMThreadSortQueryUtility.h"

#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <map>
#include <string>

using nova::data::Argument;
using nova::data::Key;
using nova::data::Predicate;

std::optional<Predicate> VLMThreadSortQueryUtility::thread_list_predicate(const std::optional<VLMSearchInfo>& search,
                                                                          const VLMAccount& account,
                                                                          const VLMFolder& folder) {
  if (!account || !folder) return std::nullopt;
  std::map<std::string, Argument> terms;
  terms.insert_or_assign("folder", Argument(folder));
  terms.insert_or_assign("action_removed", Argument(0));
  terms.insert_or_assign("thread.is_thread_trash", Argument(0));
  terms.insert_or_assign("thread.is_thread_spam", Argument(0));
  terms.insert_or_assign("message.trash", Argument(0));
  terms.insert_or_assign("message.spam", Argument(0));
  const bool unified = account.accountType() == static_cast<std::int16_t>(account_type::all);
  if (unified) {
    // The unified account has no single folder to match: rows qualify by the folder's type, in any
    // enabled account.
    terms.erase("folder");
    terms.insert_or_assign("folder.folderType", Argument(folder.folderType()));
    terms.insert_or_assign("folder.account.accountState", Argument(static_cast<int>(account_state::enabled)));
  }
  if (search) {
    terms.insert_or_assign("thread.search_index", Argument(search->search_index));
    if (unified) {
      // Replaces the selected folder's type set above. A unified search with index 7 thus asks for
      // all_mail folders of enabled accounts and thread.search_index 7, besides the zero flags.
      terms.insert_or_assign("folder.folderType", Argument(static_cast<int>(folder_type::all_mail)));
    } else {
      // A search looks in the account's all_mail folder instead of the selected one.
      terms.erase("folder");
      if (VLMFolder all_mail = VLMAccountUtility::folder_of_type(account, static_cast<std::int16_t>(folder_type::all_mail))) {
        terms.insert_or_assign("folder", Argument(all_mail));
      }
    }
  }
  // Goes by the selected folder, even when a search has switched the folder term to all_mail. Spam
  // drops just the spam conditions, so trashed messages stay hidden there, and the reverse holds
  // for Trash.
  if (folder.folderType() == static_cast<std::int16_t>(folder_type::spam)) {
    terms.erase("thread.is_thread_spam");
    terms.erase("message.spam");
  } else if (folder.folderType() == static_cast<std::int16_t>(folder_type::trash)) {
    terms.erase("thread.is_thread_trash");
    terms.erase("message.trash");
  }
  Predicate all;
  for (const auto& [path, value] : terms) all = all && (Key(path) == value);
  return all;
}

VLMFetchClauses VLMThreadSortQueryUtility::thread_list_clauses(const std::optional<VLMSearchInfo>& search,
                                                               const VLMAccount& account, const VLMFolder& folder) {
  VLMFetchClauses clauses;
  // With no account or folder the filter stays unset, and VLMFetchClauses::request() then adds no
  // condition.
  clauses.filter = thread_list_predicate(search, account, folder);
  clauses.order = {{"date", false}};
  clauses.batch_size = 20;
  // The message's subject and snippet are columns of its own row, loaded with "message".
  clauses.prefetch = {"thread", "thread.messages", "message", "message.from"};
  return clauses;
}

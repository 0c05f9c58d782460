/*
 * Brings the unified account and its folders up to date within one transaction. A missing record
 * gets its full set of values, while an existing one only has its name renewed, so running it
 * again adds no duplicates. The folder table drives the loop, and folders are matched by type.
 */
#include "Accounts/Unified/VLMAllAccountCreateOperation.h"

#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Core/Utilities/VLMLocalized.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Each label serves three times: as the stored path, as the key of the translated name and, in
// upper case, as the Gmail label id.
constexpr std::array<VLMUnifiedFolderRow, 13> rows = {{
    {"Inbox", folder_type::inbox, true},
    {"Starred", folder_type::starred, true},
    {"Draft", folder_type::draft, true},
    {"Sent", folder_type::sent, true},
    {"Spam", folder_type::spam, true},
    {"Trash", folder_type::trash, true},
    {"Important", folder_type::important, false},
    {"Promotions", folder_type::promotions, false},
    {"Forums", folder_type::forums, false},
    {"Personal", folder_type::personal, false},
    {"Updates", folder_type::updates, false},
    {"Social", folder_type::social, false},
    {"ALL MAIL", folder_type::all_mail, true},
}};

std::string upper(std::string text) {
  // The character is taken as unsigned because std::toupper is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

std::span<const VLMUnifiedFolderRow> VLMAllAccountCreateOperation::folder_rows() { return rows; }

std::shared_ptr<VLMAccountShadow> VLMAllAccountCreateOperation::transaction_body(nova::data::Transaction& t) {
  VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
  // Only a new account is set to enabled; an existing one keeps its state, so a unified account
  // that was disabled earlier is not shown again by this step.
  if (!unified) {
    unified = VLMAccount::create(t);
    unified.set_mail(std::string("all"));
    unified.set_order(-1);
    unified.set_accountType(static_cast<std::int16_t>(account_type::all));
    unified.set_accountState(static_cast<std::int16_t>(account_state::enabled));
  }
  unified.set_name(vlm_localized("All Accounts"));

  for (const VLMUnifiedFolderRow& row : rows) {
    // An existing folder keeps its path, visibility and label id, so a change to those columns of
    // the table reaches only folders created afterwards.
    if (VLMFolder folder = VLMAccountUtility::folder_of_type(unified, static_cast<std::int16_t>(row.type))) {
      folder.set_name(vlm_localized(row.label));
      continue;
    }
    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(unified);
    folder.set_path(std::string(row.label));
    folder.set_name(vlm_localized(row.label));
    if (row.visible) folder.set_folder_visible(1);
    folder.set_folderType(static_cast<std::int16_t>(row.type));
    // For example "Starred" is stored as "STARRED", while "ALL MAIL" stays as it is.
    folder.set_gmailLabelId(upper(row.label));
  }
  return VLMAccountShadow::make(unified);
}

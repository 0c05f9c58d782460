/*
 * Creates a fresh, unstarted operation for each avatar source and fills in its input. Nothing is
 * looked up or fetched here, so errors such as a missing permission appear when the operation
 * runs.
 */
#include "Contacts/Avatars/Sources/VLMIconSources.h"

#include "Contacts/Avatars/Sources/VLMIconContactOperation.h"
#include "Contacts/Avatars/Sources/VLMIconGmailOperation.h"
#include "Contacts/Avatars/Sources/VLMIconGravatarOperation.h"
#include "Contacts/Avatars/Sources/VLMIconStorageOperation.h"

VLMOperationPtr VLMIconSources::contact_source(const std::string& mail) const {
  auto op = std::make_shared<VLMIconContactOperation>();
  op->mail = mail;
  // May be null; the operation then picks the default book when it executes.
  op->address_book = address_book;
  return op;
}

VLMOperationPtr VLMIconSources::gmail_source(const VLMIconShadowPtr& mail_icon) const {
  auto op = std::make_shared<VLMIconGmailOperation>();
  // The shadow itself is handed over, not a copy of its mail, so the operation shares it with the
  // caller.
  op->mail_icon = mail_icon;
  return op;
}

VLMOperationPtr VLMIconSources::gravatar_source(const std::string& mail) const {
  auto op = std::make_shared<VLMIconGravatarOperation>();
  op->mail = mail;
  return op;
}

VLMOperationPtr VLMIconSources::storage_source(const std::string& mail) const {
  auto op = std::make_shared<VLMIconStorageOperation>();
  op->mail = mail;
  return op;
}

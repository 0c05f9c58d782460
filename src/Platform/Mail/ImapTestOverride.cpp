/*
 * Holds one process-wide override behind a mutex; readers get a copy, so a later change does not
 * affect a value already fetched.
 */
#include "Platform/Mail/ImapTestOverride.h"

#include <mutex>

namespace nova::mail {
namespace {

std::mutex g_mutex;
std::optional<ImapTestOverride> g_override;

}  // namespace

std::optional<ImapTestOverride> imap_test_override() {
  std::lock_guard lock(g_mutex);
  return g_override;
}

void set_imap_test_override(std::optional<ImapTestOverride> value) {
  std::lock_guard lock(g_mutex);
  g_override = std::move(value);
}

}  // namespace nova::mail

// The enumerations whose raw values the entities store in 16-bit attributes. A raw value outside
// an enumeration decodes to no value; each reader supplies its own fallback.
#pragma once

#include <cstdint>
#include <optional>

enum class folder_type : std::int16_t {
  inbox = 1,
  starred = 2,
  sent = 3,
  draft = 4,
  spam = 5,
  trash = 6,
  unread = 7,
  important = 8,
  all_mail = 50,
  personal = 300,
  updates = 301,
  social = 302,
  promotions = 303,
  forums = 304,
  generic = 2000,
};

enum class account_type : std::int16_t { none = 0, all = 1, gmail = 2 };

// `all` is only the wildcard of account queries; it is never stored.
enum class account_state : std::int16_t { disabled = 0, enabled = 1, all = 2 };

enum class push_condition : std::int16_t { p_none = 0, p_remove = 1, p_add = 2, p_done = 3 };

enum class newsletter_condition : std::int16_t { none = 0, waiting = 1, done = 2 };

// Not stored: the filter of attachment downloads.
enum class attachment_type_filter : std::int16_t { all = 0, external = 1, not_external = 2 };

enum class vlm_action_run_state : std::int16_t { created = 0, running = 1, retryng = 2, done = 3, failed = 4, canceled = 5 };

enum class calendar_action : std::int16_t { none = 0, accept = 1, deny = 2, maybe = 3 };

enum class composer_type : std::int16_t { new_message = 1, reply = 2, reply_all = 3, forward = 4, editor = 5, mail_to = 6, url = 7, custom = 8 };

enum class composer_style : std::int16_t { plain = 0, html = 1, markdown = 2 };

enum class composer_status : std::int16_t { draft = 1, sending = 2, canceled = 3, sent = 4, error = 5 };

template <class E>
constexpr std::int16_t raw_value(E value) {
  return static_cast<std::int16_t>(value);
}

// The cases of each enumeration, for decoding.
template <class E>
struct VLMStoredEnumCases;

#define VLM_STORED_ENUM_CASES(E, ...)                          \
  template <>                                                  \
  struct VLMStoredEnumCases<E> {                               \
    static constexpr E cases[] = {__VA_ARGS__};                \
  };

VLM_STORED_ENUM_CASES(folder_type, folder_type::inbox, folder_type::starred, folder_type::sent, folder_type::draft,
                      folder_type::spam, folder_type::trash, folder_type::unread, folder_type::important,
                      folder_type::all_mail, folder_type::personal, folder_type::updates, folder_type::social,
                      folder_type::promotions, folder_type::forums, folder_type::generic)
VLM_STORED_ENUM_CASES(account_type, account_type::none, account_type::all, account_type::gmail)
VLM_STORED_ENUM_CASES(account_state, account_state::disabled, account_state::enabled, account_state::all)
VLM_STORED_ENUM_CASES(push_condition, push_condition::p_none, push_condition::p_remove, push_condition::p_add,
                      push_condition::p_done)
VLM_STORED_ENUM_CASES(newsletter_condition, newsletter_condition::none, newsletter_condition::waiting,
                      newsletter_condition::done)
VLM_STORED_ENUM_CASES(attachment_type_filter, attachment_type_filter::all, attachment_type_filter::external,
                      attachment_type_filter::not_external)
VLM_STORED_ENUM_CASES(vlm_action_run_state, vlm_action_run_state::created, vlm_action_run_state::running,
                      vlm_action_run_state::retryng, vlm_action_run_state::done, vlm_action_run_state::failed,
                      vlm_action_run_state::canceled)
VLM_STORED_ENUM_CASES(calendar_action, calendar_action::none, calendar_action::accept, calendar_action::deny,
                      calendar_action::maybe)
VLM_STORED_ENUM_CASES(composer_type, composer_type::new_message, composer_type::reply, composer_type::reply_all,
                      composer_type::forward, composer_type::editor, composer_type::mail_to, composer_type::url,
                      composer_type::custom)
VLM_STORED_ENUM_CASES(composer_style, composer_style::plain, composer_style::html, composer_style::markdown)
VLM_STORED_ENUM_CASES(composer_status, composer_status::draft, composer_status::sending, composer_status::canceled,
                      composer_status::sent, composer_status::error)

#undef VLM_STORED_ENUM_CASES

// The case with that raw value, or nothing.
template <class E>
constexpr std::optional<E> from_raw(std::int16_t raw) {
  for (E e : VLMStoredEnumCases<E>::cases) {
    if (raw_value(e) == raw) return e;
  }
  return std::nullopt;
}

// The case with that number, or nothing: the reader of numbers that come from outside a 16-bit
// attribute (a number beyond the 16-bit range names no case either).
template <class E>
constexpr std::optional<E> from_number(std::int64_t number) {
  if (number < INT16_MIN || number > INT16_MAX) return std::nullopt;
  return from_raw<E>(static_cast<std::int16_t>(number));
}

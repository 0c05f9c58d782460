// Decoding of the small enumerations that shadows read from 16-bit attributes, each with the
// fallback its shadow gives an unknown raw value.
#pragma once

#include "Store/Enums/VLMStoredEnums.h"

#include <cstdint>

// The case with that raw value, or `fallback` for a value outside the enumeration.
template <class E>
E vlm_decode_or(std::int16_t raw, E fallback) {
  return from_raw<E>(raw).value_or(fallback);
}

// `all` is not a state an account holds, so only the stored cases decode.
inline account_type vlm_decode_account_type(std::int16_t raw) {
  return raw >= 3 ? account_type::gmail : vlm_decode_or(raw, account_type::none);
}
inline push_condition vlm_decode_push_state(std::int16_t raw) { return vlm_decode_or(raw, push_condition::p_none); }
inline newsletter_condition vlm_decode_newsletter_state(std::int16_t raw) {
  return vlm_decode_or(raw, newsletter_condition::none);
}
inline folder_type vlm_decode_folder_type(std::int16_t raw) { return vlm_decode_or(raw, folder_type::generic); }
inline composer_type vlm_decode_composer_type(std::int16_t raw) {
  return vlm_decode_or(raw, composer_type::new_message);
}
// 0 is plain and 2 markdown; every other value (1 included) is html.
inline composer_style vlm_decode_composer_style(std::int16_t raw) {
  return vlm_decode_or(raw, composer_style::html);
}
inline calendar_action vlm_decode_calendar_action(std::int16_t raw) {
  return vlm_decode_or(raw, calendar_action::none);
}

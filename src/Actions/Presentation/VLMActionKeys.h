// Key equivalents of actions: the modifier flags they are written with (the bit values of the
// desktop convention the action looks were first drawn up in) and the GTK accelerator text of a
// key with such flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlm_key_modifier {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t shift = 0x20000;
inline constexpr std::uint32_t control = 0x40000;
inline constexpr std::uint32_t option = 0x80000;
inline constexpr std::uint32_t command = 0x100000;
}  // namespace vlm_key_modifier

// The accelerator of a one-character key with the modifier flags, as gtk_accelerator_parse reads
// it: Command and Control become "<Control>", Option "<Alt>", Shift "<Shift>" (in that order);
// U+0008 is "BackSpace", U+000A "Return", other characters their key names ("[" is
// "bracketleft"). Empty for an empty key.
std::string vlm_key_accelerator(std::string_view key, std::uint32_t modifiers);

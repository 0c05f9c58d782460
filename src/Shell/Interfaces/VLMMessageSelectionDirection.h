// The direction of the last keyboard move in the message list. The list records it with each
// selection move (none when no row was selected before, up when the new row lies above the
// previous one, down otherwise); the viewer keeps the direction it was last given.
#pragma once

#include <cstdint>

enum class message_selection_direction : std::int8_t { none = 0, up = 1, down = 2 };

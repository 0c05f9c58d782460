// The stream GMime's parser reads a message from, which ends the input once the parser has made
// more parts than a limit: what follows is never parsed, so a message of very many parts costs
// no more than the limit (and the parser's read-ahead of a few kilobytes).
//
// GMime has no hook per part; the count comes from two places that together see every part:
// each leaf's content becomes a substream of this stream, and each container and attached
// message is declared by a Content-Type header, which the parser's header callback reports.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <string_view>

namespace nova::mail::detail {

// A new memory stream over a copy of `bytes` (the caller owns the reference).
GMimeStream* new_part_limited_stream(std::string_view bytes, std::size_t max_parts);

// Lets `stream` count the containers and attached messages that `parser` reads from it.
void count_parts_of(GMimeParser* parser, GMimeStream* stream);

// True once the stream has ended the input early.
bool part_limit_reached(GMimeStream* stream);

}  // namespace nova::mail::detail

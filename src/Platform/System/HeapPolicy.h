// How the process uses the C library's heap. glibc gives every thread that allocates a heap of
// its own (an arena, up to eight per core), each keeping the pages of what was freed in it; and
// freed blocks in the middle of a heap keep their pages until something asks for them back.
// Elsewhere than glibc both calls do nothing.
#pragma once

namespace nova {

// At most `arenas` heaps for all threads together. Called first in main, before any thread.
void limit_heap_arenas(int arenas);

// Gives the pages of freed heap memory, in every heap, back to the system.
void release_free_heap_memory();

}  // namespace nova

#include "Platform/System/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nova {

void limit_heap_arenas(int arenas) {
#if defined(__GLIBC__)
  if (arenas > 0) mallopt(M_ARENA_MAX, arenas);
#else
  (void)arenas;
#endif
}

void release_free_heap_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace nova

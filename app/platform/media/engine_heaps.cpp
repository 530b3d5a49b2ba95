#include "platform/media/engine_heaps.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace EngineHeaps {

void limitArenas()
{
#ifdef __GLIBC__
    // Two heaps: the threads' own caches of small blocks keep them from waiting on each other.
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace EngineHeaps

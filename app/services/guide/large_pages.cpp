/*
 * Rounds the start up and the end down to 2 MiB borders, so a range without a whole aligned page
 * asks for nothing; madvise's result is ignored.
 */
#include "services/guide/large_pages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

void LargePages::advise(const void *data, size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    const quintptr begin = (quintptr(data) + kSize - 1) & ~quintptr(kSize - 1);
    const quintptr end = (quintptr(data) + bytes) & ~quintptr(kSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

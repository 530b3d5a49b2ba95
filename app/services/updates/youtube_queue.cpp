/*
 * Holds the process's one queue notifier, built on the first call.
 */
#include "services/updates/youtube_queue.h"

ActiveYouTubeQueue &activeYouTubeQueue()
{
    static ActiveYouTubeQueue queue;
    return queue;
}

#pragma once

#include <QtGlobal>

#include <algorithm>

// The device's fixed memory budget for media buffers and the picture cache. Any thread.
struct PlayerBudget
{
    qint64 playerBufferBytes = 64LL * 1024 * 1024;
    qint64 previewBufferBytes = 16LL * 1024 * 1024;
    qint64 imageCacheBytes = 60LL * 1024 * 1024;
    int demuxerMiB = 48;
    int multiviewMaxTiles = 4;
    qint64 multiviewTotalBytes = 64LL * 1024 * 1024;

    // The buffer of one multiview player; the tile count is clamped to 2..multiviewMaxTiles.
    constexpr qint64 multiviewBytes(int tiles) const
    {
        return multiviewTotalBytes / std::clamp(tiles, 2, multiviewMaxTiles);
    }
};

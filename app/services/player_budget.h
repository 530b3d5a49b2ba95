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
    // Forward buffer of the full-screen player on a live channel without the rewind buffer: a
    // live stream holds only what its server sends ahead of the picture, and a server that
    // sends faster than real time would otherwise fill playerBufferBytes at every change of
    // channel.
    qint64 liveAheadBytes = 4LL * 1024 * 1024;
    int multiviewMaxTiles = 4;
    qint64 multiviewTotalBytes = 64LL * 1024 * 1024;

    // The buffer of one multiview player; the tile count is clamped to 2..multiviewMaxTiles.
    constexpr qint64 multiviewBytes(int tiles) const
    {
        return multiviewTotalBytes / std::clamp(tiles, 2, multiviewMaxTiles);
    }
};

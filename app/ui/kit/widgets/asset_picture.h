#pragma once

#include <QImage>
#include <QString>

// The program's own pictures (icons, textures, backdrops, the brand), each read from the assets
// folder once and kept: `path` is relative to that folder, with or without the leading
// "assets/". A picture that is missing or unreadable is a null image, also kept, so it is tried
// once. UI thread only.
namespace AssetPicture {

const QImage &of(const QString &path);

} // namespace AssetPicture

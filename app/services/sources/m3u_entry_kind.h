#pragma once

// What kind of entry a playlist line is (channel, film or episode of a series) and the year a
// film's name gives, from its attributes, address, container extension and group. Internal to
// the parser. Any thread.

#include "services/sources/m3u_attributes.h"

#include "models/media.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace M3uDetail {

// The extension of the address's last path segment as written (see containerExtension).
std::optional<QStringView> extensionView(QStringView address);
// The extension lower-cased.
QString lowerExtension(QStringView extension);

// The entry's kind: an explicit type attribute, else an episode marker, else a "series",
// "movie" or "live" path segment, else a video file's group; anything else is a channel.
MediaKind classify(const Attributes &attrs, QStringView group, QStringView address,
                   std::optional<QStringView> extension, bool isEpisode);

// \b(19|20)\d{2}\b: the first four digits forming a word of their own and beginning 19 or 20.
std::optional<QString> year(QStringView name);

} // namespace M3uDetail

#pragma once

// The episode-name reader of the playlist parser: the series, season, episode and title an entry
// names, from its attributes or from its name ("Show S01E02", "Show 1x02", "Show Season 1
// Episode 2"). Internal to the parser. Any thread.

#include "services/sources/m3u_attributes.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace M3uDetail {

struct EpisodeInfo
{
    QString seriesTitle;
    std::optional<qint64> season;
    std::optional<qint64> episode;
    std::optional<QString> episodeTitle;
};

// The episode the entry's attributes or its name give; none when neither names one. The
// attributes win over the name for each field they give.
std::optional<EpisodeInfo> episodeInfo(const Attributes &attrs, QStringView name);

} // namespace M3uDetail

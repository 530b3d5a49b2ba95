#pragma once

#include "models/media.h"
#include "services/metadata/tmdb_client.h"
#include "ui/kit/cascade/cascade_information.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

struct ResumeEntry;

// What the detail page of a film or series shows, worked out from the item, its metadata
// record, its episodes and its resume points: plain functions over values. Any thread.
namespace DetailRules {

// A duration as a clock: "1:02:03" from an hour on, else "12:34" (minutes without a leading zero).
QString fmt(qint64 ms);

// The play button of a film: "Play", or "Resume" and the stored position.
QString moviePlayLabel(const std::optional<ResumeEntry> &entry);
// The play button of a series: "Loading…" before the episodes are there (also after they
// failed), "No episodes" for an empty list, else "Play" or "Resume" and " S<season> E<number>".
QString seriesPlayLabel(const std::optional<QList<Episode>> &episodes, const Episode *next, bool resumable);

// The release date shown for an upcoming item: the record's date, else the item's, as a pretty
// date; none for an item that is not upcoming or a text that is no date.
std::optional<QString> releaseDateText(const MediaItem &item, const TmdbInfo *info);

// One fact of the facts line; the rating carries the star.
struct Fact
{
    QString text;
    bool star = false;

    bool operator==(const Fact &) const = default;
};
// A runtime in minutes as "1h 35m" (45 minutes read "0h 45m").
QString runtime(int minutes);
// The facts line: rating (not for upcoming items, only above 0), "In cinemas" with the release
// date, year, a film's runtime as "0h 45m", the first three genres.
QList<Fact> facts(const MediaItem &item, const TmdbInfo *info);

// The title shown: the record's, else the display title of the item's name.
QString title(const MediaItem &item, const TmdbInfo *info);
// The overview shown: the record's when not empty, else the item's plot (even an empty one),
// else nothing while loading and "No description available." afterwards.
QString overview(const MediaItem &item, const TmdbInfo *info, bool loading);

// The distinct season numbers of the episodes, ascending.
QList<int> seasonsOf(const QList<Episode> &episodes);
// The season listed after the load: the current one when the list has it (or has no seasons),
// else the lowest.
int seasonAfterLoad(int current, const QList<int> &seasons);
// The series panel's counts; none when there is nothing to show.
std::optional<CascadeInformation> seriesInformation(const TmdbInfo *info, const std::optional<QList<Episode>> &episodes);

// Whether a source's episode title is a placeholder or repeats the series' display title, so
// the movie database's name replaces it.
bool placeholderTitle(const QString &title, const QString &seriesTitle);
// The episode completed from the movie database's episode object of its season and number.
// image: the address of a picture path in the size asked.
using ImageUrl = std::function<std::optional<QString>(const std::optional<QString> &path, const QString &size)>;
Episode dress(const Episode &episode, const QMap<int, TmdbClient::Season> &seasons, const QString &seriesTitle,
              const ImageUrl &image);

// The position of the first episode with the id, else 0.
int startIndexOf(const QList<Episode> &episodes, const QString &id);

// The watch page of a trailer on the public video site.
QUrl trailerUrl(const QString &key);

} // namespace DetailRules

#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

class AppState;

// What the picture layouts show, apart from the widgets. Any thread.
namespace ShowcaseRules {

// How many of the newest titles with a cover a featured title is drawn from.
inline constexpr int kFeaturedPool = 40;

// The showcase's height in logical pixels: 0.6 of the screen's height within 260..620 units, or
// the fit height within 180 units and that.
double showcaseHeight(double screenHeight, std::optional<double> fitHeight, double unit);
// The name without a leading tag of two to four capitals and "|", ":" or "-".
QString cleanTitleOf(const QString &name);
// The first of the hits of the sport on now whose title matches the big-match pattern, else the
// first of them; none when there are none.
std::optional<GuideHit> liveSportNow(const QList<GuideHit> &sportHits, const QString &sport,
                                     const QRegularExpression &bigMatch, qint64 nowMs);
// The icon-font glyph of a sport name; football for any name the guide has no icon for.
QString sportIcon(const QString &sport);
// The picture's file stem: lower case, every run of anything but a to z as "_".
QString sportStem(const QString &sport);
// The newest `take` of the items with a cover, by year and then time added, latest first; of
// equal keys the earlier in the list.
QList<MediaItem> newestWithCovers(const QList<MediaItem> &items, const std::function<int(const MediaItem &)> &yearOf,
                                  int take = kFeaturedPool);

} // namespace ShowcaseRules

// The featured film and series of the picture layouts: each drawn once from the newest titles
// with a cover and kept while it is loaded and allowed, so the same titles show on every
// rebuild and every return to the home. It also remembers that the film and series catalogues
// were asked for. The candidates are worked out once per catalogue. UI thread only.
class FeaturedTitles
{
public:
    explicit FeaturedTitles(QRandomGenerator random = QRandomGenerator::securelySeeded());

    std::optional<MediaItem> featuredFor(AppState &state, MediaKind kind);
    // True the first time only.
    bool firstLoadAsk();
    // The candidates of the last draw of the kind (tests, the benchmark).
    QList<MediaItem> candidates(AppState &state, MediaKind kind);

private:
    struct Pool
    {
        const void *data = nullptr; // of the list they were made from
        qsizetype size = -1;
        quint64 version = 0;
        QList<MediaItem> items;
    };

    QRandomGenerator m_random;
    QHash<MediaKind, QString> m_featured;
    QHash<MediaKind, Pool> m_pools;
    bool m_loadAsked = false;
};

// The title to show for a featured item: the known metadata's, else the cleaned name.
QString showcaseName(AppState &state, const MediaItem &item);

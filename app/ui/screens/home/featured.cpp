/*
 * Picks the film and series shown large in the picture layouts, and holds the stateless rules for
 * their size, names and pictures. featuredFor first looks up the key it remembered for the kind;
 * failing that it draws at random from candidates, which caches per kind what newestWithCovers
 * selects. Only the key is remembered, so each call returns the item as the catalogue has it now.
 */
#include "ui/screens/home/featured.h"

#include "platform/ecma_regex.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/movie_database.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <algorithm>
#include <vector>

namespace ShowcaseRules {

double showcaseHeight(double screenHeight, std::optional<double> fitHeight, double unit)
{
    // At unit 1 a screen 1080 high gives 648, cut to 620, and one 400 high gives 240, raised to
    // 260. With a limit of 620, a fit height of 700 becomes 620 and one of 100 becomes 180. The
    // inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow.
    const double h = std::clamp(0.6 * screenHeight, 260 * unit, 620 * unit);
    return fitHeight ? std::clamp(*fitHeight, 180 * unit, std::max(180 * unit, h)) : h;
}

QString cleanTitleOf(const QString &name)
{
    // Compiled once and reused. "EN | Dune" becomes "Dune", "EN | FR | Dune" loses only its first
    // tag, and "INTRO: Dune" stays, since five letters are too many.
    static const QRegularExpression tag = Ecma::regex(u"^[A-Z]{2,4}\\s*[|:-]\\s*");
    const QRegularExpressionMatch match = tag.match(name);
    return match.hasMatch() ? name.mid(match.capturedLength()) : name;
}

std::optional<GuideHit> liveSportNow(const QList<GuideHit> &sportHits, const QString &sport,
                                     const QRegularExpression &bigMatch, qint64 nowMs)
{
    std::optional<GuideHit> first;
    for (const GuideHit &hit : sportHits) {
        if (!hit.isNowAt(nowMs) || hit.sport != sport)
            continue;
        // An empty pattern matches every title and would make any hit a big match, so it is
        // treated like an invalid one and leaves the choice to the fallback.
        if (bigMatch.isValid() && !bigMatch.pattern().isEmpty() && bigMatch.match(hit.prog.title).hasMatch())
            return hit;
        if (!first)
            first = hit;
    }
    return first;
}

QString sportIcon(const QString &sport)
{
    // The leading :: is needed because this function hides the global one of the same name.
    const QString glyph = ::sportIcon(std::optional<QString>(sport));
    // The guide's own icons, with football standing for every sport it has none for.
    return glyph == QLatin1String("sports") ? QStringLiteral("sports_soccer") : glyph;
}

// "Ice Hockey" gives "ice_hockey" and "Formula 1" gives "formula_": the space and the digit are
// one run and share one underscore. Accented letters count as part of a run too.
QString sportStem(const QString &sport)
{
    QString stem;
    bool inRun = false;
    for (const QChar c : sport.toLower()) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            stem += c;
            inRun = false;
        } else if (!inRun) {
            stem += QLatin1Char('_');
            inRun = true;
        }
    }
    return stem;
}

QList<MediaItem> newestWithCovers(const QList<MediaItem> &items, const std::function<int(const MediaItem &)> &yearOf,
                                  int take)
{
    // Small keys are sorted in place of whole items. The index leads back to the item and also
    // settles ties, which std::partial_sort would otherwise leave in no fixed order.
    struct Keyed
    {
        int year;
        qint64 added;
        qsizetype at;
    };
    std::vector<Keyed> covered;
    covered.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const std::optional<QString> icon = item.icon();
        if (icon && !icon->isEmpty())
            covered.push_back({yearOf(item), item.added(), i});
    }
    // For years 2024, 2023, 2024 added at 5, 9, 7 the order of indexes is 2, 0, 1: the year
    // decides first, then the later time.
    const auto newer = [](const Keyed &a, const Keyed &b) {
        if (a.year != b.year)
            return a.year > b.year;
        if (a.added != b.added)
            return a.added > b.added;
        return a.at < b.at;
    };
    // A negative take counts as 0, and one beyond the covered items returns them all.
    const size_t n = std::min(covered.size(), size_t(std::max(0, take)));
    std::partial_sort(covered.begin(), covered.begin() + qsizetype(n), covered.end(), newer);
    QList<MediaItem> out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out << items.at(covered[i].at);
    return out;
}

} // namespace ShowcaseRules

FeaturedTitles::FeaturedTitles(QRandomGenerator random) : m_random(random) {}

bool FeaturedTitles::firstLoadAsk()
{
    if (m_loadAsked)
        return false;
    m_loadAsked = true;
    return true;
}

QList<MediaItem> FeaturedTitles::candidates(AppState &state, MediaKind kind)
{
    Catalogues &catalogues = state.catalogues();
    const QList<MediaItem> items = catalogues.itemsOf(kind);
    Pool &pool = m_pools[kind];
    const quint64 version = catalogues.catalogVersion(kind);
    // An address can be reused by a later list, so size and version are compared as well. A new
    // Pool has size -1, which no list has, so the first call for a kind always fills it.
    if (pool.data != items.constData() || pool.size != items.size() || pool.version != version) {
        pool.items = ShowcaseRules::newestWithCovers(items, [&catalogues](const MediaItem &item) {
            return catalogues.yearOf(item);
        });
        pool.data = items.constData();
        pool.size = items.size();
        pool.version = version;
    }
    return pool.items;
}

std::optional<MediaItem> FeaturedTitles::featuredFor(AppState &state, MediaKind kind)
{
    // A remembered title that has left the catalogue or is no longer allowed falls through to a
    // new draw, whose key replaces the old one.
    if (const auto kept = m_featured.constFind(kind); kept != m_featured.cend()) {
        const std::optional<MediaItem> item = state.catalogues().byKey(*kept);
        if (item && state.kids().kidsAllows(*item))
            return item;
    }
    const QList<MediaItem> pool = candidates(state, kind);
    if (pool.isEmpty())
        return std::nullopt;
    // The bound is exclusive, so the index runs from 0 to size - 1; the empty pool has returned
    // above.
    const MediaItem &drawn = pool.at(qsizetype(m_random.bounded(quint32(pool.size()))));
    m_featured.insert(kind, drawn.key());
    return drawn;
}

QString showcaseName(AppState &state, const MediaItem &item)
{
    if (const TmdbInfoPtr info = state.movieDatabase().peek(item); info && !info->title.isEmpty())
        return info->title;
    return ShowcaseRules::cleanTitleOf(item.name());
}

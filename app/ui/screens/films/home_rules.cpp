/*
 * Works out what the film home's rows hold, what they are called and how large they are, from its
 * arguments alone. The functions keep no state, so the page can call them afresh whenever it plans
 * its rows.
 */
#include "ui/screens/films/home_rules.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace HomeRules {

QString vodRowTitle(VodSort sort, MediaKind kind)
{
    const QString word = kind == MediaKind::series ? QStringLiteral("series") : QStringLiteral("movies");
    switch (sort) {
    case VodSort::added: return QStringLiteral("Recently added ") + word;
    case VodSort::az: return word.left(1).toUpper() + word.mid(1) + QStringLiteral(" A–Z");
    case VodSort::rating: return QStringLiteral("Top rated ") + word;
    // Leaves the switch for the last return, which also serves a value outside the cases.
    case VodSort::newest: break;
    }
    return QStringLiteral("Newest ") + word;
}

QList<Category> largestCategories(const QList<Category> &categories, const std::function<qsizetype(const Category &)> &countOf,
                                  bool sourceOrder, int take)
{
    if (sourceOrder)
        return categories.mid(0, take);
    // Counts are taken once per category, before sorting. With counts 5, 9, 9 and a take of 2,
    // positions 1 and 2 are chosen, in that order.
    std::vector<std::pair<qsizetype, qsizetype>> ranked; // count, position
    ranked.reserve(size_t(categories.size()));
    for (qsizetype n = 0; n < categories.size(); ++n)
        ranked.emplace_back(countOf(categories.at(n)), n);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Category> out;
    for (size_t n = 0; n < ranked.size() && out.size() < take; ++n)
        out << categories.at(ranked[n].second);
    return out;
}

QList<MediaItem> featured(const QList<MediaItem> &filmsOfFirst, const QList<MediaItem> &seriesOfFirst)
{
    const auto withIcon = [](const QList<MediaItem> &items) {
        QList<MediaItem> out;
        for (const MediaItem &item : items) {
            if (item.icon() && !item.icon()->isEmpty())
                out << item;
            // Stops at four, so the interleaved result has at most eight.
            if (out.size() == 4)
                break;
        }
        return out;
    };
    return interleave(withIcon(filmsOfFirst), withIcon(seriesOfFirst));
}

double posterStrip(double posterWidth)
{
    return 1.5 * posterWidth + 8;
}

double continueWidth(double posterWidth)
{
    // A poster width of 150 gives 285; 200 would give 380 and is held at 340.
    return std::min(1.9 * posterWidth, 340.0);
}

} // namespace HomeRules

#pragma once

#include "models/media.h"
#include "services/settings/browse_preferences.h"

#include <QList>
#include <QString>

#include <functional>

// The choices of the film home's rows, apart from the widgets. Any thread.
namespace HomeRules {

// a1, b1, a2, b2, ...; when one list runs out the rest of the other follows.
template<typename T>
QList<T> interleave(const QList<T> &a, const QList<T> &b)
{
    QList<T> out;
    out.reserve(a.size() + b.size());
    for (qsizetype n = 0; n < std::max(a.size(), b.size()); ++n) {
        if (n < a.size())
            out << a.at(n);
        if (n < b.size())
            out << b.at(n);
    }
    return out;
}

// The title of the newest-films row (movie) or newest-series row (series) in the sort order.
QString vodRowTitle(VodSort sort, MediaKind kind);

// The first `take` categories, by their number of items (largest first, equal counts in the
// given order), or in the given order for the built-in examples.
QList<Category> largestCategories(const QList<Category> &categories, const std::function<qsizetype(const Category &)> &countOf,
                                  bool sourceOrder, int take);

// The featured titles of the spotlight: up to four items with an icon of each kind's first
// category, interleaved films first.
QList<MediaItem> featured(const QList<MediaItem> &filmsOfFirst, const QList<MediaItem> &seriesOfFirst);

// The poster width's strip heights: a poster row, and a row of continue cards of a width.
double posterStrip(double posterWidth);
double continueWidth(double posterWidth);

} // namespace HomeRules

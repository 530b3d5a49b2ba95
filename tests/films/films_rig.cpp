/*
 * Answers the panel's catalogue requests with made-up films and series and opens the home page on
 * top of them. The constructor serves empty catalogues, so the requests have an answer even in a
 * test that sets none. A test calls serve() before openHome(), because the page starts its loads
 * when it opens, and rowTitles() only after that, since there is no page before.
 */
#include "films_rig.h"

#include "state/catalogues.h"
#include "ui/screens/films/media_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

FilmRig::FilmRig(bool withKey, QSize window) : DetailRig(withKey, window)
{
    serve({}, {});
}

// Ids run on across the categories of a kind: two film categories with 2 and 3 items give 1 to 5
// under "f0" and "f1". Series start at 50000, so the two kinds stay apart up to 49,999 films.
void FilmRig::serve(const QList<ServedCategory> &films, const QList<ServedCategory> &series, bool icons)
{
    const QString picture = tmdb.imageBase().toString() + QStringLiteral("/w342/poster.png");
    const auto make = [&](const QList<ServedCategory> &categories, bool isSeries) {
        QJsonArray cats;
        QJsonArray items;
        int id = isSeries ? 50000 : 1;
        for (qsizetype n = 0; n < categories.size(); ++n) {
            const QString catId = (isSeries ? QStringLiteral("s") : QStringLiteral("f")) + QString::number(n);
            cats.append(QJsonObject{{QStringLiteral("category_id"), catId},
                                    {QStringLiteral("category_name"), categories[n].name},
                                    {QStringLiteral("parent_id"), 0}});
            for (int k = 0; k < categories[n].items; ++k, ++id) {
                // The added time grows with the id, so an item further down the list always counts
                // as newer.
                QJsonObject item{{QStringLiteral("name"), QStringLiteral("%1 %2").arg(categories[n].name).arg(k + 1)},
                                 {QStringLiteral("category_id"), catId},
                                 {QStringLiteral("added"), QString::number(1700000000 + id)}};
                item.insert(isSeries ? QStringLiteral("series_id") : QStringLiteral("stream_id"), id);
                if (icons)
                    item.insert(isSeries ? QStringLiteral("cover") : QStringLiteral("stream_icon"), picture);
                items.append(item);
            }
        }
        // The action names are not regular: films use "vod" and "get_vod_streams", series plain
        // "get_series".
        const QString prefix = isSeries ? QStringLiteral("series") : QStringLiteral("vod");
        panel.setReply(QStringLiteral("get_%1_categories").arg(prefix), QJsonDocument(cats).toJson(QJsonDocument::Compact));
        panel.setReply(isSeries ? QStringLiteral("get_series") : QStringLiteral("get_vod_streams"),
                       QJsonDocument(items).toJson(QJsonDocument::Compact));
    };
    make(films, false);
    make(series, true);
}

HomeScreen *FilmRig::openHome(bool waitForLoads)
{
    // Both callbacks write into the rig, so it has to outlive the page.
    home = new HomeScreen([this](int position) { pages << position; }, [this](MediaKind kind) { browsed << kind; }, nav);
    detach(nav->push(home), QStringLiteral("Film home"));
    scope->show();
    KitTest::activate(scope.get());
    if (!waitForLoads)
        return home;
    // Films must have left the idle state too, or the wait could end before their load has begun.
    // Series may stay idle; they only must not be loading. A failed load also ends the wait.
    waitFor([this] {
        Catalogues &c = state->catalogues();
        return c.stateOf(MediaKind::movie) != LoadState::loading && c.stateOf(MediaKind::series) != LoadState::loading
            && c.stateOf(MediaKind::movie) != LoadState::idle && !c.upcomingLoading();
    });
    settle();
    return home;
}

// Needs an open page: the guarded pointer is null before openHome() and after the page is deleted.
QStringList FilmRig::rowTitles() const
{
    QStringList out;
    for (MediaRow *row : home->rows())
        out << row->title();
    return out;
}

/*
 * Builds the world the search page tests run in and gives them hands and eyes on it. The
 * constructor fills the fake panel with canned catalogues and a small guide; signIn() makes that
 * panel the live source, open() pushes the page and waits for its loads, type() and runOut() drive
 * a search, and shown() turns the widgets into plain strings. The usual order is signIn(), open(),
 * then type(). Typing, runOut() and shown() use the screen pointer that open() sets, so they need
 * it first. Time moves only by hand, through the rig's clock and timers.
 */
#include "search_rig.h"

#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "services/sources/xtream_provider.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/sources.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/films/poster_card.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

// Converts to UTC first, so the fixed "+0000" is true for a time in any zone. 09:00 UTC on 5 March
// 2024 gives "20240305090000 +0000".
QString xmltvTime(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(" +0000");
}

QByteArray guideDocument()
{
    // A programme starts "from" minutes after nine, or before it when negative, and runs for
    // "minutes". {"news2", -30, 60} therefore runs from 08:30 to 09:30 and is on at the rig's
    // start time of 09:07.
    struct Line
    {
        const char *channel;
        int from;
        int minutes;
        const char *title;
    };
    // Minutes from 09:00.
    const Line lines[] = {
        {"news1", 0, 60, "World News"},       {"news1", 60, 30, "News at Ten"}, {"news2", -30, 60, "Morning Report"},
        {"sport1", 0, 120, "Match Day Live"}, {"late1", 0, 60, "Late News"},    {"sport1", 180, 60, "Weather"},
    };
    QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><tv>)");
    // These ids must equal the epg_channel_id values in the live streams reply, which tie a
    // channel to its programmes.
    for (const char *id : {"news1", "news2", "sport1", "late1"})
        xml += QStringLiteral(R"(<channel id="%1"><display-name>%1</display-name></channel>)").arg(QLatin1String(id));
    const QDateTime nine(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
    for (const Line &line : lines) {
        const QDateTime start = nine.addSecs(qint64(line.from) * 60);
        // Titles go into the XML unescaped, so those in the table must not hold characters such as
        // & or <.
        xml += QStringLiteral(R"(<programme start="%1" stop="%2" channel="%3"><title>%4</title></programme>)")
                   .arg(xmltvTime(start), xmltvTime(start.addSecs(qint64(line.minutes) * 60)),
                        QLatin1String(line.channel), QLatin1String(line.title));
    }
    xml += QStringLiteral("</tv>");
    return xml.toUtf8();
}

} // namespace

SearchRig::SearchRig(QSize window, bool withFilms) : DetailRig(true, window)
{
    // At 09:07 four programmes are on, while "News at Ten" (10:00) and "Weather" (12:00) are still
    // to come.
    clock.set(startTime());
    panel.setReply(QStringLiteral("get_live_categories"),
                   R"([{"category_id":"1","category_name":"News","parent_id":0},)"
                   R"({"category_id":"2","category_name":"Sport","parent_id":0},)"
                   R"({"category_id":"3","category_name":"Late","parent_id":0}])");
    // The five "Extra" channels bring the list to ten, more than the eight recent rows the tests
    // expect, so the cut-off can be seen. They have no guide id, and neither has the Cyrillic one.
    panel.setReply(QStringLiteral("get_live_streams"),
                   QStringLiteral(R"([{"num":1,"name":"News One","stream_type":"live","stream_id":101,"epg_channel_id":"news1","category_id":"1"},)"
                                  R"({"num":2,"name":"News Two","stream_type":"live","stream_id":102,"epg_channel_id":"news2","category_id":"1"},)"
                                  R"({"num":3,"name":"Новости 24","stream_type":"live","stream_id":103,"category_id":"1"},)"
                                  R"({"num":4,"name":"Sport Arena","stream_type":"live","stream_id":104,"epg_channel_id":"sport1","category_id":"2"},)"
                                  R"({"num":5,"name":"Late Newsroom","stream_type":"live","stream_id":105,"epg_channel_id":"late1","category_id":"3"},)"
                                  R"({"num":6,"name":"Extra 1","stream_type":"live","stream_id":106,"category_id":"2"},)"
                                  R"({"num":7,"name":"Extra 2","stream_type":"live","stream_id":107,"category_id":"2"},)"
                                  R"({"num":8,"name":"Extra 3","stream_type":"live","stream_id":108,"category_id":"2"},)"
                                  R"({"num":9,"name":"Extra 4","stream_type":"live","stream_id":109,"category_id":"2"},)"
                                  R"({"num":10,"name":"Extra 5","stream_type":"live","stream_id":110,"category_id":"2"}])")
                       .toUtf8());
    panel.setReply(QStringLiteral("get_vod_categories"), R"([{"category_id":"f1","category_name":"Films","parent_id":0}])");
    // Film and series names share words with channel names, so one query such as "news" or "arena"
    // fills several sections at once.
    panel.setReply(QStringLiteral("get_vod_streams"),
                   R"([{"name":"Newsroom Story","stream_id":1,"category_id":"f1","added":"1700000001"},)"
                   R"({"name":"Arena of Kings","stream_id":2,"category_id":"f1","added":"1700000002"}])");
    panel.setReply(QStringLiteral("get_series_categories"), R"([{"category_id":"s1","category_name":"Shows","parent_id":0}])");
    panel.setReply(QStringLiteral("get_series"), R"([{"name":"The News Hour","series_id":50001,"category_id":"s1","added":"1700000003"}])");
    panel.setXmltv(guideDocument());
    // Must come before signIn(), which carries this null over, and open(), which then does not
    // wait for films.
    if (!withFilms)
        state->sources().setVodSource(nullptr);
}

QDateTime SearchRig::startTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC);
}

void SearchRig::signIn()
{
    // Held across the activation and put back after it, so the film source stays as the
    // constructor left it, null included.
    const std::shared_ptr<CatalogProvider> vod = state->sources().vod();
    const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
    state->sources().setConfig(config);
    awaitTask(state->sources().activate(state->sources().providerFor(config), false));
    state->sources().setVodSource(vod);
    // Loaded here rather than by the page, so tests can look channels up and mark them watched
    // before open().
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
}

SearchScreen *SearchRig::open(bool vodOnly, std::shared_ptr<Voice> voice)
{
    screen = new SearchScreen(vodOnly, std::move(voice), nav);
    detach(nav->push(screen), QStringLiteral("Search page"));
    scope->show();
    KitTest::activate(scope.get());
    waitFor([this, vodOnly] {
        Catalogues &c = state->catalogues();
        // With no film source there is nothing to load, so that half counts as done; waiting for a
        // loaded state would not end.
        const bool films = !state->sources().vod()
                           || (c.stateOf(MediaKind::movie) == LoadState::loaded && c.stateOf(MediaKind::series) == LoadState::loaded);
        // The films page does not load the guide, so it is not waited for there. On the full page
        // a load time alone is not enough, as a reload may be running.
        const bool guide = vodOnly || (!state->guide().loading() && state->guide().loadedAt());
        return films && guide;
    });
    settle();
    return screen;
}

void SearchRig::type(const QString &text, bool andRunOut)
{
    auto *line = qobject_cast<QLineEdit *>(screen->field()->editor());
    // QLineEdit selects its text when focus arrives by Tab, but not for this reason, so a second
    // call adds to the text: " " and then "x" leave two characters. Text selected beforehand is
    // replaced.
    line->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
    }
    // Passing false leaves the debounce pending, so a test can clear the page or type again before
    // the search starts.
    if (andRunOut)
        runOut();
}

void SearchRig::runOut()
{
    // Fires the debounce without real waiting; the search it starts is real work, hence the wait
    // below.
    timers.advance(SearchScreen::kDebounce);
    // The catalogue search builds its index on the workers; the guide search yields.
    waitFor([this] { return !screen->searching(); });
    settle();
}

// Gives the first live item with exactly this name, or a default-built one when there is none.
// Needs signIn() first.
MediaItem SearchRig::channel(const QString &name) const
{
    for (const MediaItem &item : state->catalogues().itemsOf(MediaKind::live)) {
        if (item.name() == name)
            return item;
    }
    return {};
}

void SearchRig::lockLate()
{
    // "3" is the category_id of Late in the panel's reply, so this locks the group holding "Late
    // Newsroom".
    awaitTask(state->settings().browse().setLockedGroups(TextSet{QStringLiteral("3")}));
}

QStringList SearchRig::shown() const
{
    QStringList out;
    // Everything is built once the view has been at the bottom.
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("search-scroll"));
    const int was = scroll->verticalScrollBar()->value();
    // Building more entries can raise the maximum, so the jump to the bottom is repeated, with
    // events processed in between.
    for (int i = 0; i < 20; ++i) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    scroll->verticalScrollBar()->setValue(was);
    QWidget *sections = screen->findChild<QWidget *>(QStringLiteral("search-sections"));
    QList<QWidget *> entries;
    for (QObject *child : sections->children()) {
        // isHidden() is true only for a widget hidden itself, so entries outside the visible part
        // of the scroll area still count.
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isHidden())
            entries << w;
    }
    // Child order is order of creation, not place on the page, so the entries are sorted from top
    // to bottom.
    std::sort(entries.begin(), entries.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    for (QWidget *w : entries) {
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("search-title-")))
            out << QStringLiteral("title:") + static_cast<QLabel *>(w)->text();
        else if (name == QLatin1String("search-no-matches"))
            out << QStringLiteral("no-matches");
        else if (name == QLatin1String("search-guide-status"))
            out << QStringLiteral("status:") + static_cast<GuideStatus *>(w)->text();
        else if (auto *hit = qobject_cast<GuideHitTile *>(w))
            out << QStringLiteral("hit:") + hit->hit().prog.title;
        else if (name.startsWith(QLatin1String("search-recent-")) || name.startsWith(QLatin1String("search-channel-"))) {
            // The search starts at 7, just past "search-", and finds the dash that ends the kind.
            // In "search-recent-K" it is at 13, so the key starts at 14; dashes inside the key are
            // kept.
            const QString key = name.mid(name.indexOf(u'-', 7) + 1);
            for (const MediaItem &item : state->catalogues().itemsOf(MediaKind::live)) {
                if (item.key() == key)
                    out << (name.startsWith(QLatin1String("search-recent-")) ? QStringLiteral("recent:")
                                                                             : QStringLiteral("channel:"))
                               + item.name();
            }
        } else if (name == QLatin1String("search-grid-row")) {
            for (PosterCard *card : w->findChildren<PosterCard *>())
                out << QStringLiteral("poster:") + card->item().name();
        }
    }
    return out;
}

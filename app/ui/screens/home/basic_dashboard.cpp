/*
 * Puts the basic home page together as a list of sections, each with an id, a signature string and
 * a function that builds its widget. An update first works out the texts and facts from the state,
 * forms the signatures from them and hands the list to setSections. The guide rows are the
 * exception: their signature is constant, and their programmes are passed to the rows widget
 * directly afterwards. The choices of wording and of sports programmes are plain functions of
 * their arguments.
 */
#include "ui/screens/home/basic_dashboard.h"

#include "i18n.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/home_inputs.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/personal_cards.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace BasicRules {

// Converts to local time first, so a UTC time works too. 00:00 to 11:59 is morning, and everything
// from 12:00 on is evening.
QString greeting(const QDateTime &localNow)
{
    return localNow.toLocalTime().time().hour() < 12 ? QStringLiteral("Good morning!") : QStringLiteral("Good evening!");
}

// Prefers the programmes on at nowMs and falls back to the whole list when none is. The order is
// kept and the result is cut to 8: of 12 with 3 on, it gives those 3 and does not fill up; with
// none on, it gives the first 8. Only an empty input gives an empty row.
QList<GuideHit> sportRow(const QList<GuideHit> &sport, qint64 nowMs)
{
    QList<GuideHit> on;
    for (const GuideHit &hit : sport)
        if (hit.isNowAt(nowMs))
            on << hit;
    return (on.isEmpty() ? sport : on).mid(0, 8);
}

QString liveSubtitle(bool nothingAdded, int channels)
{
    return nothingAdded ? QStringLiteral("Nothing here yet") : Luro::trChannels(channels);
}

// The order of the checks matters: when nothing has been added and there is no film source either,
// the more general text wins. Any kind other than series gets the films wording.
QString filmSubtitle(bool nothingAdded, bool filmSource, MediaKind kind)
{
    if (nothingAdded)
        return QStringLiteral("Nothing here yet");
    if (!filmSource)
        return QStringLiteral("Add a movies login");
    return kind == MediaKind::series ? QStringLiteral("Browse your series") : QStringLiteral("Browse your films");
}

} // namespace BasicRules

namespace {

// The start time is part of the key because one channel can appear with several programmes.
QString hitKey(const GuideHit &hit)
{
    return hit.channel.key() + QLatin1Char('@') + QString::number(hit.startMs());
}

// Joins what identifies the cards' content, so equal content gives an equal string. Only the first
// upcoming pick and the first resume entry count, and changes further down those lists go
// unnoticed; team matches and My list count in full and in order. The resume position is included,
// so watching further changes the signature.
QString factsSignature(const QList<PersonalCard> &cards, const PersonalCardFacts &f)
{
    QStringList parts;
    for (const PersonalCard &c : cards)
        parts << c.key() + QLatin1Char('|') + c.subtitle;
    if (!f.upcomingPicks.isEmpty())
        parts << hitKey(f.upcomingPicks.first());
    for (const GuideHit &hit : f.teamMatches)
        parts << hitKey(hit);
    if (!f.resume.isEmpty())
        parts << f.resume.first().key + QString::number(f.resume.first().positionMs);
    for (const MediaItem &item : f.myList)
        parts << item.key();
    return parts.join(QLatin1Char('\n'));
}

} // namespace

BasicDashboard::BasicDashboard(HomePageActions actions, QWidget *parent) : HomeLayoutPage(std::move(actions), parent)
{
    setObjectName(QStringLiteral("cascade-basic-scroll"));
}

void BasicDashboard::update(AppState &st, const HomeInputs &inputs)
{
    const bool compact = Layout::compact(this);
    const bool examples = st.accounts().showingExamples();
    placeHeader(st, QStringLiteral("Zodovad Basic"), true, compact ? 18 : 24);

    QList<Section> sections;
    if (examples) {
        const bool autofocus = false; // the home gives the first focus (firstFocus)
        sections << Section{QStringLiteral("start"), QStringLiteral("start"), [this, autofocus] { return makeStartHere(autofocus); },
                            compact ? 16.0 : 22.0};
    } else if (!compact) {
        const QString hello = BasicRules::greeting(st.clock().now());
        // The greeting is its own signature, so passing noon changes it. The builder holds the
        // text by value and does not depend on this call's locals.
        sections << Section{QStringLiteral("greeting"), hello,
                            [hello] {
                                auto *box = new QWidget;
                                auto *column = new QVBoxLayout(box);
                                column->setContentsMargins(0, 0, 0, 0);
                                column->setSpacing(int(std::round(Ui::u(7))));
                                QLabel *title = heading(hello, 31, 900, false, QStringLiteral("basic-greeting"));
                                title->setWordWrap(false);
                                column->addWidget(title);
                                column->addWidget(heading(QStringLiteral("Choose what you would like to watch."), 15, QFont::Normal,
                                                          true, QStringLiteral("basic-greeting-text")));
                                return box;
                            },
                            22};
    }
    const bool nothingAdded = st.catalogues().nothingAddedYet();
    const bool filmSource = bool(st.sources().vod());
    const QString live = BasicRules::liveSubtitle(nothingAdded, int(st.liveLists().liveChannels().size()));
    const QString movies = BasicRules::filmSubtitle(nothingAdded, filmSource, MediaKind::movie);
    const QString shows = BasicRules::filmSubtitle(nothingAdded, filmSource, MediaKind::series);
    const bool liveFirst = false; // the home gives the first focus (firstFocus)
    setFirstFocus(examples ? QStringLiteral("start-watch")
                  : !examples ? QStringLiteral("home-destination-live")
                          : QString());
    // The compact flag is in the signature although the builder does not capture it, because
    // destinations asks for it itself when making the tiles. With nothing added, all three
    // subtitles are equal in both forms, and only the final 0 or 1 tells them apart.
    sections << Section{QStringLiteral("destinations"), QStringList{live, movies, shows, QString::number(compact)}.join(QLatin1Char('|')),
                        [this, live, movies, shows, liveFirst] { return destinations(live, movies, shows, liveFirst); }, 22};

    PersonalCardFacts facts = PersonalCardFacts::gather(st, inputs.picks, inputs.sport);
    QList<PersonalCard> cards = PersonalCardRules::cards(PersonalCardRules::cardSlots(st), facts);
    // Has to be taken before the lambda below moves the cards and facts away.
    const QString cardsSignature = factsSignature(cards, facts);
    sections << Section{QStringLiteral("cards"), cardsSignature,
                        [this, cards = std::move(cards), facts = std::move(facts)] {
                            m_cards = new PersonalCards(cards, facts, actions());
                            return m_cards.data();
                        },
                        16};
    sections << Section{QStringLiteral("rows"), QStringLiteral("rows"),
                        [this] { return makeRows(m_rows); },
                        0};
    setSections(sections);

    // The builder above hands m_rows to makeRows, so this comes after setSections and allows for a
    // null pointer. The programmes must be passed on every update, since the section's signature
    // never reflects them.
    if (m_rows) {
        const QDateTime now = st.clock().now();
        QList<std::pair<QString, QList<GuideHit>>> rows;
        const QList<GuideHit> sport = BasicRules::sportRow(inputs.sport, st.clock().nowMs());
        if (!sport.isEmpty())
            rows.append({QStringLiteral("Sports on now"), sport});
        if (!inputs.picks.isEmpty())
            rows.append({QStringLiteral("Top picks"), inputs.picks.mid(0, kPicksShown)});
        m_rows->updateGuideRows(rows, now);
        // The first argument is the place of "Top picks" in the list just passed: 1 after a sports
        // row, 0 without one. With no picks there is no such row, hence nullopt.
        if (inputs.picks.isEmpty())
            m_rows->setSpacer(std::nullopt, 0);
        else
            m_rows->setSpacer(sport.isEmpty() ? 0 : 1, Ui::u(12));
    }
}

// Makes three tiles and the guide button in one box and places them by hand. The place function
// takes the width and returns the height used; it asks for the compact form on each call, so it
// follows a change of layout.
QWidget *BasicDashboard::destinations(const QString &liveSubtitle, const QString &movies, const QString &shows, bool liveFirst)
{
    auto *box = new HomePlacedBox;
    box->setObjectName(QStringLiteral("basic-destinations"));
    const DestinationTiles tiles = makeDestinations(box, {liveSubtitle, movies, shows}, liveFirst, !Layout::compact(this), false);
    BasicDestination *live = tiles.live, *film = tiles.movies, *series = tiles.shows;
    QWidget *guide = makeGuideButton(box);
    box->setPlace([box, live, film, series, guide](double w) {
        const bool compact = Layout::compact(box);
        const double gap = Ui::u(compact ? 10 : 16);
        // Only the button's height grows with the text scale: at 1.5 it is 69 units instead of 46.
        const double guideHeight = Ui::u(46) * Ui::textScale();
        const double under = Ui::u(10);
        // One column, with the guide button close under the live tile. For a tile height of 100 at
        // scale 1, live starts at 0, guide at 110, film at 166 and series at 276, and the height
        // returned is 376.
        if (compact) {
            const double tileHeight = *BasicDestination::planFor(true, false).height;
            live->setGeometry(homeSnap(QRectF(0, 0, w, tileHeight)));
            guide->setGeometry(homeSnap(QRectF(0, tileHeight + under, w, guideHeight)));
            double y = tileHeight + under + guideHeight + gap;
            film->setGeometry(homeSnap(QRectF(0, y, w, tileHeight)));
            y += tileHeight + gap;
            series->setGeometry(homeSnap(QRectF(0, y, w, tileHeight)));
            return y + tileHeight;
        }
        const double rowHeight = *BasicDestination::planFor(false, false).height;
        // Three equal columns with two gaps between them: a width of 932 with gaps of 16 gives 300
        // each, starting at 0, 316 and 632.
        const double each = (w - 2 * gap) / 3;
        // The live tile gives up the room for the guide button, so the first column ends level
        // with the others. In a row of 200 at scale 1 the tile is 144 high and the button starts
        // at 154.
        live->setGeometry(homeSnap(QRectF(0, 0, each, rowHeight - under - guideHeight)));
        guide->setGeometry(homeSnap(QRectF(0, rowHeight - guideHeight, each, guideHeight)));
        film->setGeometry(homeSnap(QRectF(each + gap, 0, each, rowHeight)));
        series->setGeometry(homeSnap(QRectF(2 * (each + gap), 0, each, rowHeight)));
        return rowHeight;
    });
    return new TvGroup(box);
}

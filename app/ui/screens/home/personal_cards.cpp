/*
 * Turns the viewer's data into the home's personal cards and carries out what a card does when
 * pressed. gather() takes a snapshot of the facts, cards() maps each slot id and those facts to a
 * title, subtitle and act, and PersonalCards shows a tile for each card. A press goes to run(),
 * which either calls one of the home's callbacks or starts a detached task. Cards and facts given
 * to the widget must belong together, because run() relies on the choice of act to know that a
 * list has entries.
 */
#include "ui/screens/home/personal_cards.h"

#include "platform/detach.h"
#include "services/guide/no_spoilers.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/reminders.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/pathway_page.h"
#include "ui/screens/home/personal_cards_lists.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/search/watch_history_screen.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Stable, so hits with the same start keep the order they came in.
QList<GuideHit> byStart(QList<GuideHit> hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const GuideHit &a, const GuideHit &b) { return a.startMs() < b.startMs(); });
    return hits;
}

// The arguments are held by value because the task outlives the press that started it. The home is
// built again once actOnHit() has finished, but only while the card row still exists and is
// visible; after a rebuild or a change of page the callback is skipped.
QCoro::Task<void> actThenRefresh(QPointer<QWidget> context, GuideHit hit, std::function<void()> refreshHome)
{
    auto acting = actOnHit(context, std::move(hit));
    co_await std::move(acting);
    if (context && context->isVisible() && refreshHome)
        refreshHome();
}

} // namespace

PersonalCardFacts PersonalCardFacts::gather(AppState &state, const QList<GuideHit> &picks, const QList<GuideHit> &sport)
{
    PersonalCardFacts f;
    // A pick that has already started is left out, unlike the matches below, where one still
    // running counts.
    for (const GuideHit &hit : picks)
        if (hit.isFuture())
            f.upcomingPicks << hit;
    f.upcomingPicks = byStart(std::move(f.upcomingPicks));
    const TextSet teams = state.settings().guide().myTeams();
    f.followsTeams = !teams.isEmpty();
    // Without followed teams the sport hits are not searched, and followsTeams lets the card tell
    // "no teams" from "no matches".
    if (f.followsTeams) {
        for (const GuideHit &hit : sport)
            if (!hit.isPast() && MyTeams::matches(hit.prog.title, teams))
                f.teamMatches << hit;
        f.teamMatches = byStart(std::move(f.teamMatches));
    }
    f.resume = state.library().continueWatching();
    const QStringList keys = state.library().myList();
    // Keys the catalogues cannot resolve are skipped, so the count on the My List card can be
    // smaller than the number of saved keys.
    for (const QString &key : keys)
        if (std::optional<MediaItem> item = state.catalogues().byKey(key))
            f.myList << *item;
    f.reminders = int(state.reminders().all().size());
    return f;
}

// The slot is part of the key, so the same id in two slots still gives two keys. My List in slot 2
// becomes cascade-home-card-2-my_list.
QString PersonalCard::key() const
{
    return QStringLiteral("cascade-home-card-%1-%2").arg(slot).arg(id);
}

namespace PersonalCardRules {

// Every id here except "hidden" has its own branch in cards(). A new id needs both, or its card is
// silently left out.
const QStringList &knownIds()
{
    static const QStringList ids{QStringLiteral("up_next"), QStringLiteral("continue"), QStringLiteral("teams"),
                                 QStringLiteral("recent"), QStringLiteral("recordings"), QStringLiteral("reminders"),
                                 QStringLiteral("my_list"), QStringLiteral("hidden")};
    return ids;
}

QStringList cardSlots(AppState &state)
{
    return state.settings().browse().cascadeHomeCards();
}

// Keeps the invariant run() depends on: upNextPick, resume and teamMatches are chosen only when
// their list has a first entry; otherwise the card leads to a page where the viewer can find
// something.
QList<PersonalCard> cards(const QStringList &slotIds, const PersonalCardFacts &facts)
{
    using Act = PersonalCard::Act;
    QList<PersonalCard> out;
    for (int i = 0; i < slotIds.size(); ++i) {
        const QString &id = slotIds.at(i);
        PersonalCard c;
        // The slot is the index in the setting, not among the cards shown: for hidden, recent,
        // my_list the two cards have slots 1 and 2.
        c.slot = i;
        c.id = id;
        if (id == QLatin1String("up_next")) {
            c.title = QStringLiteral("Up next");
            c.icon = Glyph{QStringLiteral("upcoming")};
            // One test decides both subtitle and act, so the text cannot promise a pick that the
            // press does not have.
            const bool any = !facts.upcomingPicks.isEmpty();
            c.subtitle = any ? facts.upcomingPicks.first().prog.title : QStringLiteral("No upcoming picks yet");
            c.act = any ? Act::upNextPick : Act::guide;
        } else if (id == QLatin1String("continue")) {
            c.title = QStringLiteral("Continue watching");
            c.icon = Glyph{QStringLiteral("play_circle")};
            const bool any = !facts.resume.isEmpty();
            c.subtitle = any ? facts.resume.first().title : QStringLiteral("Nothing in progress yet");
            c.act = any ? Act::resume : Act::moviesAndShows;
        } else if (id == QLatin1String("teams")) {
            c.title = QStringLiteral("My teams");
            c.icon = Glyph{QStringLiteral("sports_soccer")};
            const bool any = !facts.teamMatches.isEmpty();
            // Three cases: the first match's title, no match for the teams followed, or no teams
            // followed. The last two both open the sport page.
            c.subtitle = any                 ? facts.teamMatches.first().prog.title
                         : facts.followsTeams ? QStringLiteral("No upcoming matches")
                                              : QStringLiteral("Choose your teams");
            c.act = any ? Act::teamMatches : Act::sport;
        } else if (id == QLatin1String("recent")) {
            c.title = QStringLiteral("Recently watched");
            c.icon = Glyph{QStringLiteral("history")};
            c.subtitle = QStringLiteral("Open watch history");
            c.act = Act::history;
        } else if (id == QLatin1String("recordings")) {
            c.title = QStringLiteral("Recordings");
            c.icon = Glyph{QStringLiteral("fiber_manual_record")};
            c.subtitle = QStringLiteral("Open recordings");
            c.act = Act::recordings;
        } else if (id == QLatin1String("reminders")) {
            c.title = QStringLiteral("Reminders");
            c.icon = Glyph{QStringLiteral("notifications")};
            c.subtitle = QString::number(facts.reminders) + QStringLiteral(" reminders");
            c.act = Act::guide;
        } else if (id == QLatin1String("my_list")) {
            c.title = QStringLiteral("My List");
            c.icon = Glyph{QStringLiteral("bookmark")};
            c.subtitle = facts.myList.isEmpty() ? QStringLiteral("Your list is empty")
                                                : QString::number(facts.myList.size()) + QStringLiteral(" titles");
            c.act = Act::myList;
        } else {
            // Any id without a branch ends here too, so an unknown value in the setting drops its
            // card instead of showing an empty one.
            continue; // "hidden"
        }
        out << c;
    }
    return out;
}

} // namespace PersonalCardRules

// Copies the callbacks it needs, so `actions` need not outlive the constructor.
PersonalCards::PersonalCards(QList<PersonalCard> cards, PersonalCardFacts facts, const HomePageActions &actions,
                             QWidget *parent)
    : QWidget(parent), m_cards(std::move(cards)), m_facts(std::move(facts)), m_openLive(actions.openLive),
      m_moviesAndShows(actions.moviesAndShows), m_sport(actions.sport), m_refreshHome(actions.refreshHome)
{
    setObjectName(QStringLiteral("home-personal-cards"));
    for (const PersonalCard &card : std::as_const(m_cards)) {
        BasicDestination::Inputs in;
        in.icon = card.icon;
        in.title = card.title;
        in.subtitle = card.subtitle;
        in.key = card.key();
        // The card is captured by value; the loop's reference would not be a sound thing to keep
        // in a callback.
        in.onTap = [this, card] { run(card); };
        m_tiles << new BasicDestination(std::move(in), this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the row its height already now, before the first resize arrives.
    place();
}

void PersonalCards::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Runs at construction and on each resize. Tiles are placed by index, so m_tiles must keep the
// order of the cards.
void PersonalCards::place()
{
    const int n = int(m_tiles.size());
    if (n == 0) {
        setFixedHeight(0);
        return;
    }
    const bool compact = Layout::compact(this);
    const double gap = Ui::u(12);
    // The optional is read without a check, so planFor() has to give a height for the form asked
    // for with false.
    const double h = *BasicDestination::planFor(compact, false).height;
    const double w = width();
    double y = 0;
    for (int i = 0; i < n; ++i) {
        QRectF box;
        if (compact) {
            box = QRectF(0, y, w, h);
            y += h + gap;
        } else {
            // The gaps are taken off first and the rest is shared. For 3 tiles in 1000 pixels with
            // a gap of 12, each is (1000 - 24) / 3 = 325.33 wide; homeSnap() turns them into 0 to
            // 325, 337 to 663 and 675 to 1000, so both gaps stay 12.
            const double each = (w - (n - 1) * gap) / n;
            box = QRectF(i * (each + gap), 0, each, h);
        }
        m_tiles.at(i)->setGeometry(homeSnap(box));
    }
    // Stacked tiles need one gap fewer than there are tiles: 3 tiles of 80 with gaps of 12 take
    // 240 + 24 = 264.
    setFixedHeight(int(std::round(compact ? n * h + (n - 1) * gap : h)));
}

// The first() calls have no check of their own. They hold because cards() picks those acts only
// for lists with entries, so a card passed in from elsewhere must fit m_facts as well.
void PersonalCards::run(const PersonalCard &card)
{
    using Act = PersonalCard::Act;
    // The home may leave a callback unset, and calling an empty std::function throws.
    auto call = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    // There is no default case, so a compiler that checks enum switches can point out an act added
    // without a branch.
    switch (card.act) {
    case Act::upNextPick:
        // The only act that hands over the refresh callback, so the home can show what the viewer
        // did with the pick.
        detach(actThenRefresh(this, m_facts.upcomingPicks.first(), m_refreshHome), QStringLiteral("Up next"));
        break;
    case Act::guide:
        if (m_openLive)
            m_openLive(QStringLiteral("guide"));
        break;
    case Act::resume: detach(Nav::openResume(this, m_facts.resume.first()), QStringLiteral("Continue watching")); break;
    case Act::moviesAndShows: call(m_moviesAndShows); break;
    case Act::teamMatches: detach(openTeamMatches(this, m_facts.teamMatches), QStringLiteral("My teams")); break;
    case Act::sport: call(m_sport); break;
    case Act::history: detach(openWatchHistory(this), QStringLiteral("Watch history")); break;
    case Act::recordings: detach(openRecordingsPage(this), QStringLiteral("Recordings")); break;
    case Act::myList: detach(openPersonalList(this, m_facts.myList), QStringLiteral("My List")); break;
    }
}

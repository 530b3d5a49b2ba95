#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "services/storage/library_store.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
struct HomePageActions;

// What the personal cards are made from, read anew on every build. UI thread only (gather).
struct PersonalCardFacts
{
    QList<GuideHit> upcomingPicks;  // top picks still to start, earliest first
    QList<GuideHit> teamMatches;    // sport hits not ended naming a followed team, earliest first
    bool followsTeams = false;
    QList<ResumeEntry> resume;      // newest first, no catch-up
    QList<MediaItem> myList;        // loaded titles, newest added first
    int reminders = 0;

    static PersonalCardFacts gather(AppState &state, const QList<GuideHit> &picks, const QList<GuideHit> &sport);
};

// One card as the table gives it for its slot.
struct PersonalCard
{
    enum class Act { upNextPick, guide, resume, moviesAndShows, teamMatches, sport, history, recordings, myList };

    int slot = 0;
    QString id;
    QString title;    // English
    QString subtitle; // English, or a number and a word as built
    Glyph icon;
    Act act = Act::guide;

    QString key() const;
    bool operator==(const PersonalCard &) const = default;
};

namespace PersonalCardRules {

// The ids a slot may hold, "hidden" included.
const QStringList &knownIds();
// The three slots as the setting gives them.
QStringList cardSlots(AppState &state);
// The cards of the slots in order, hidden ones left out.
QList<PersonalCard> cards(const QStringList &slotIds, const PersonalCardFacts &facts);

} // namespace PersonalCardRules

// The row of personal cards of the basic layout: destination tiles in their fixed-height form,
// stacked at the row's width on a compact page, else sharing one line, 12 units apart; nothing
// at all when every slot is hidden. Made again with the page. UI thread only.
class PersonalCards final : public QWidget
{
    Q_OBJECT
public:
    PersonalCards(QList<PersonalCard> cards, PersonalCardFacts facts, const HomePageActions &actions,
                  QWidget *parent = nullptr);

    const QList<PersonalCard> &cards() const { return m_cards; }
    // What a card does (tests run it as the card does).
    void run(const PersonalCard &card);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<PersonalCard> m_cards;
    PersonalCardFacts m_facts;
    std::function<void(QString)> m_openLive;
    std::function<void()> m_moviesAndShows;
    std::function<void()> m_sport;
    std::function<void()> m_refreshHome;
    QList<QWidget *> m_tiles;
};

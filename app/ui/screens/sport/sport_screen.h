#pragma once

#include "ui/screens/sport/sport_listing.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppState;
class FocusTile;
class GuideHitTile;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SignInServices;
class Spinner;
class WrapLayout;

// The Sport destination: the sport the full guide lists for the next hours, on now and coming
// up, filtered by sport, by live events and by the followed teams. OK on a match on now plays it
// (zapping through the others on now), on a later one sets or removes its reminder. Match day
// opens every live match at once; "Choose my teams" picks the followed teams. It rebuilds when
// the state or the guide notifies and once a minute, keeping what still stands (and the focus).
// It must be placed under an AppScope before its first frame. UI thread only.
class SportScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshEvery{60'000};

    explicit SportScreen(QWidget *parent = nullptr);
    ~SportScreen() override;

    const SportFilters &filters() const { return m_filters; }
    const SportListing &listing() const { return m_listing; }
    QTimer *timer() const { return m_timer; }
    // The hit tiles built so far, on now first.
    QList<GuideHitTile *> tiles() const;

    // Match day and the teams dialog, as their controls run them.
    QCoro::Task<void> matchDay();
    QCoro::Task<void> chooseTeams();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // One line of the sections: a heading, the muted line of an empty section, or a hit's tile.
    struct Entry
    {
        enum class Kind { heading, empty, tile } kind;
        int section; // 0 on now, 1 coming up
        int hit = -1;
    };

    AppState *state();
    QWidget *makeHeader();
    void buildControls(const TextSet &teams);
    void buildContent(AppState &st);
    void clearContent();
    // The sections' column and the place of every entry in it, built or not.
    void placeEntries();
    // How many entries start above y (in the column).
    int entriesAbove(int y) const;
    // Builds the next entries of the sections, up to `upTo` in all; they are built as the view
    // or the focus comes near them, so a long list costs what is seen.
    void growSections(int upTo, bool focusFirst);
    void growIfNear();
    QWidget *makeEntry(const Entry &entry, bool focusFirst);
    quint64 contentSignature(AppState &st) const;
    QCoro::Task<void> actOn(GuideHit hit);
    QCoro::Task<void> firstLoads();

    QPointer<AppState> m_state;
    SportFilters m_filters;
    SportListing m_listing;
    QTimer *m_timer;
    bool m_building = false;
    bool m_tilesFocused = false;
    QPointer<QWidget> m_focusAtHide;
    quint64 m_ticks = 0;

    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    Spinner *m_headerSpinner = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_controls;
    WrapLayout *m_controlRow;
    FocusTile *m_matchDay = nullptr;
    FocusTile *m_liveOnly = nullptr;
    FocusTile *m_myTeams = nullptr;
    FocusTile *m_teams = nullptr;
    QList<FocusTile *> m_chips;
    QString m_chipsShown;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    quint64 m_contentShown = 0;
    QList<Entry> m_entries;
    QList<int> m_entryTops; // one more than the entries: the column's height last
    QList<QWidget *> m_entryWidgets;
    QWidget *m_sections = nullptr;
    int m_gap = 0;
    int m_built = 0;
    QList<GuideHitTile *> m_tiles;
    std::unique_ptr<SignInServices> m_signIn;
};

#pragma once

#include "models/media.h"
#include "services/metadata/tmdb_client.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppState;
class CastRow;
class DetailBackdrop;
class DetailButton;
class DetailHeader;
class EpisodeBlocks;
class FactsCard;
class FlowBox;
class FocusTile;
class Navigator;
class QScrollArea;
struct ResumeEntry;

// The page of one film or series: artwork, title or logo, facts, overview, cast, the actions to
// play, resume, start over, watch the trailer, keep in My List and fix the metadata match, and
// for a series its seasons and episodes. Made by the navigation operations' detail handler and
// pushed on the page stack; Back closes it. It reads the state through AppScope and rebuilds in
// place on every change of the state and of the library; answers that arrive after the page has
// gone are dropped. UI thread only.
class DetailScreen final : public QWidget
{
    Q_OBJECT
public:
    DetailScreen(MediaItem item, QWidget *parent = nullptr);
    ~DetailScreen() override;

    // Pushes the page of the item on the navigator, not waiting for it to close.
    static void open(Navigator *navigator, MediaItem item);

    const MediaItem &item() const { return m_item; }
    bool isSeries() const { return m_item.kind() == MediaKind::series; }

    // The page's state as it stands.
    const TmdbInfoPtr &info() const { return m_info; }
    bool loading() const { return m_loading; }
    const std::optional<QList<Episode>> &episodes() const { return m_episodes; }
    const std::optional<QString> &episodeError() const { return m_episodeError; }
    int season() const { return m_season; }
    const QMap<int, TmdbClient::Season> &tmdbSeasons() const { return m_tmdbSeasons; }
    QScrollArea *scroll() const { return m_scroll; }

    // The episode the play button acts on: the one resumed last, else the first; none without
    // episodes.
    std::optional<Episode> nextEpisode() const;
    QString playLabel() const;
    // The episode completed from the movie database's season data.
    Episode dress(const Episode &episode) const;

    // The actions (tests and the benchmark).
    DetailButton *playButton() const { return m_play; }
    QList<DetailButton *> shownActions() const;
    DetailHeader *header() const { return m_header; }
    FactsCard *factsCard() const { return m_factsCard; }
    CastRow *castRow() const { return m_cast; }
    EpisodeBlocks *episodeBlocks() const { return m_episodeBlocks; }
    FocusTile *backButton() const { return m_back; }
    DetailBackdrop *backdrop() const { return m_backdrop; }

    // Chooses a season as its chip does.
    void chooseSeason(int season);
    // Plays a film, or an episode with every episode as the playlist.
    QCoro::Task<void> playMovie(bool fromStart = false);
    QCoro::Task<void> playEpisode(Episode episode, bool fromStart = false);
    // Opens the trailer's watch page; nothing without a trailer.
    void trailer();
    // The "Fix artwork" dialog and the new search.
    QCoro::Task<void> fixMatch();

public Q_SLOTS:
    // Shows the state as it stands now; called on every change of the state and the library.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &state() const;
    void build();
    void refreshActions(const std::optional<ResumeEntry> &resume, const std::optional<Episode> &next,
                        const std::optional<ResumeEntry> &nextResume);
    void refreshEpisodes();
    void placeLayers();
    void followScroll();
    double heroHeight() const;
    std::optional<QString> image(const std::optional<QString> &path, const QString &size) const;
    void close();

    QCoro::Task<void> loadFull();
    QCoro::Task<void> loadEpisodes();
    QCoro::Task<void> loadTmdbSeason(int season);

    const MediaItem m_item;
    const QString m_seriesTitle; // the display title of the item's name
    TmdbInfoPtr m_info;
    bool m_loading = true;
    std::optional<QList<Episode>> m_episodes;
    std::optional<QString> m_episodeError;
    int m_season = 1;
    QMap<int, TmdbClient::Season> m_tmdbSeasons;
    bool m_wide = false;
    bool m_started = false;
    int m_seasonGeneration = 0;           // counts the times the season data was emptied
    bool m_firstFocusPending = true;      // the play button takes the focus once it can

    QScrollArea *m_scroll = nullptr;
    DetailBackdrop *m_backdrop = nullptr;
    QWidget *m_band = nullptr;
    DetailHeader *m_header = nullptr;
    FactsCard *m_factsCard = nullptr;
    CastRow *m_cast = nullptr;
    EpisodeBlocks *m_episodeBlocks = nullptr;
    FocusTile *m_back = nullptr;
    DetailButton *m_play = nullptr;
    DetailButton *m_startOver = nullptr;
    DetailButton *m_trailerButton = nullptr;
    DetailButton *m_myList = nullptr;
    DetailButton *m_fix = nullptr;
    DetailButton *m_watchTrailer = nullptr;
    DetailButton *m_coming = nullptr;
    FlowBox *m_actionsFlow = nullptr;
};

#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ProgrammeFollow;
class QLabel;

// One channel of the panel, with the live event remembered for it.
struct PanelCandidate
{
    MediaItem channel;
    std::optional<GuideHit> hit;
};

// What the channel panel lists, apart from the widgets. Any thread.
namespace PanelRules {

inline constexpr int kMostRows = 6;

// The channels in order: those of the first two live events on now, the favourites, the recent
// channels and the first eight visible channels, each once (its first place), at most six;
// each with the first live event on now found for it.
QList<PanelCandidate> candidates(const QList<GuideHit> &sportHits, const QList<MediaItem> &visible,
                                 const QList<MediaItem> &favourites, const QList<MediaItem> &recent, qint64 nowMs);
// The same with the visible channels' keys given (made once per channel list).
QList<PanelCandidate> candidates(const QList<GuideHit> &sportHits, const QList<MediaItem> &visible,
                                 const QSet<QString> &visibleKeys, const QList<MediaItem> &favourites,
                                 const QList<MediaItem> &recent, qint64 nowMs);
// Row height and header room in logical pixels for the scale and text factor.
double rowHeight(double scale, double textScale);
double headerRoom(double scale, double textScale);
// How many rows the inner height holds: at least one, at most the candidates.
int rowsShown(double innerHeight, int candidates, double scale, double textScale);
// The elapsed share of a programme at an instant, in whole seconds, 0..1.
double progressOf(const EpgProgramme &programme, const QDateTime &now);

} // namespace PanelRules

// One channel of the panel: its logo, its name, what is on with its times, and the progress.
// It follows the channel's programme list while shown. UI thread only.
class ChannelNow final : public FocusTile
{
    Q_OBJECT
public:
    ChannelNow(MediaItem channel, std::optional<GuideHit> hit, std::function<void()> action, QWidget *parent = nullptr);

    const MediaItem &channel() const { return m_channel; }
    // The programme shown, and its elapsed share.
    std::optional<EpgProgramme> programme() const;
    double progress() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Face;

    const MediaItem m_channel;
    const std::optional<GuideHit> m_hit;
    Face *m_face;
    ProgrammeFollow *m_follow;
};

// The panel of channels beside the pictures: the title with the schedule icon, then as many
// channel rows as its height holds, or "Your channels will show here". It follows the state.
// UI thread only.
class UpcomingPanel final : public QWidget
{
    Q_OBJECT
public:
    UpcomingPanel(QString title, std::function<void(const MediaItem &)> action, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    QList<ChannelNow *> rows() const { return m_rows; }
    bool showsEmptyText() const;

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_title;
    std::function<void(const MediaItem &)> m_action;
    QList<ChannelNow *> m_rows;
    QString m_signature;
    QWidget *m_empty;
    // The keys of the visible channels, for the list they were made from.
    QSet<QString> m_visibleKeys;
    const void *m_visibleData = nullptr;
    qsizetype m_visibleSize = -1;
};

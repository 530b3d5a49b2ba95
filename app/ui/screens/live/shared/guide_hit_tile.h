#pragma once

#include "services/guide/guide_index.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class GuideIndex;

// The programme of a hit as the guide shows it (times with the correction in force).
EpgProgramme hitProgramme(const GuideHit &hit);

// The time label of a hit seen at `now`: "Now" while it is on; else its start time (local,
// 24-hour or 12-hour by the clock setting) after "Tomorrow", "Yesterday" or the date without
// the year when it starts on another calendar day. Translated.
QString whenLabel(const GuideHit &hit, const QDateTime &now);

// The icon-font glyph of a sport name of the guide's sport list; "tv" for none, the generic
// sport for any other name.
QString sportIcon(const std::optional<QString> &sport);

// Acts on a hit: plays it when on now (within zapList, else the visible channels; alone when
// its channel is in neither), sets or removes its reminder when still to come, plays it from
// catch-up when over. A channel of a locked group plays only after the PIN. Completes when the
// player has closed. Never throws; a view gone meanwhile gets nothing more. UI thread only.
QCoro::Task<void> actOnHit(QWidget *context, GuideHit hit, std::optional<QList<MediaItem>> zapList = std::nullopt);

// One row for a programme found in the full guide: when, the channel badge (or the sport's
// icon in sport style), title, channel and times, progress while on, a LIVE label, the bell
// of a programme to come and the replay mark of one in the archive. It changes only when its
// screen makes it again. UI thread only.
class GuideHitTile final : public FocusTile
{
    Q_OBJECT
public:
    GuideHitTile(const GuideHit &hit, std::function<void()> onPressed, bool autofocus = false, bool sport = false,
                 QWidget *parent = nullptr);

    const GuideHit &hit() const { return m_hit; }

private:
    GuideHit m_hit;
};

// What stands in for an empty list of hits: the full guide loading for the first time, its
// load error, or emptyText. Made afresh by its screen. UI thread only.
class GuideStatus final : public QWidget
{
    Q_OBJECT
public:
    GuideStatus(const GuideIndex &guide, const QString &emptyText, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_glyph;
    bool m_busy = false;
};

// The large "TV Guide" button of the simple channel view and the home dashboard. UI thread only.
class GuideButton final : public FocusTile
{
    Q_OBJECT
public:
    explicit GuideButton(std::function<void()> onPressed, QWidget *parent = nullptr);
};

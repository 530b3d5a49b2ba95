#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "services/storage/library_store.h"
#include "ui/screens/home/dash_grid.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class FocusTile;
class MediaRow;
class QVBoxLayout;
struct HomeInputs;

// What the home's rows show, apart from the widgets. Any thread.
namespace HomeRowRules {

// "Top picks on now" from 21:00 to 04:59 local time, else "Top picks tonight" (untranslated).
QString picksTitle(const QDateTime &localNow);
// The when-label of a hit in one or two texts: a day word or date, then the start time, as two;
// "Now" or a start time alone as one.
QStringList whenParts(const GuideHit &hit, const QDateTime &now);
// The position of the channel in the list by item key; 0 when it is not there.
int positionOf(const QList<MediaItem> &channels, const MediaItem &channel);

// The strip heights of the rows for a tile width.
double channelRowHeight(double tileWidth);
double picksRowHeight(bool compact);
double resumeRowHeight(bool compact);

} // namespace HomeRowRules

// A channel of a home row: the focusable card with the channel's badge, and its name below.
// OK plays it, the menu action toggles its favourite. UI thread only.
class ChannelCard final : public QWidget
{
    Q_OBJECT
public:
    ChannelCard(MediaItem channel, qreal width, std::function<void()> onTap, std::function<void()> onMenu,
                QWidget *parent = nullptr);

    const MediaItem &channel() const { return m_channel; }
    FocusTile *tile() const { return m_tile; }
    const QString &nameText() const { return m_name; }

private:
    const MediaItem m_channel;
    const QString m_name;
    FocusTile *m_tile;
};

// A row built for the width it is given: the home grid of that width (as compact or not as the
// page is) is handed to the builder, and the row is made again when the grid changes. UI thread
// only.
class GridRow final : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(const DashGridMetrics &grid, QWidget *parent)>;

    explicit GridRow(Builder builder, QWidget *parent = nullptr);

    QWidget *row() const { return m_row; }
    const DashGridMetrics &grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();

    Builder m_builder;
    DashGridMetrics m_grid;
    bool m_built = false;
    QWidget *m_row = nullptr;
    QVBoxLayout *m_column;
};

// The rows of the tile and picture layouts, top to bottom, each only with something to show:
// "Continue watching", the top picks, "Recently watched", "Favourites". A row is made again only
// when what it shows changed, so the others keep their scroll and focus; a row made again keeps
// the focus at the same place. The gap in front of the row the page pushes to the next screen
// stands here too. UI thread only.
class HomeRows final : public QWidget
{
    Q_OBJECT
public:
    // The channel of a row's list to play with that list as the player's.
    using PlayChannel = std::function<void(const MediaItem &channel, const QList<MediaItem> &channels)>;

    HomeRows(PlayChannel playChannel, std::function<void()> refreshHome, QWidget *parent = nullptr);

    // Shows the rows of the inputs as they stand at `now`.
    void update(const HomeInputs &inputs, const QDateTime &now);
    // Shows titled rows of guide programmes as pick cards instead, in order.
    void updateGuideRows(const QList<std::pair<QString, QList<GuideHit>>> &rows, const QDateTime &now);
    // The gap put in front of the row at the index (none: no gap).
    void setSpacer(std::optional<int> index, double height);

    // The shown rows in order, and their titles.
    QList<MediaRow *> rows() const;
    QStringList titles() const;
    MediaRow *rowTitled(const QString &title) const;
    // The boxes of the rows as they are laid out, in the coordinates of `within`.
    QList<QRect> rowBoxes(const QWidget *within) const;

    // What a card does (tests run the rows' actions through these, as the cards do).
    void resume(const ResumeEntry &entry);
    void actOn(const GuideHit &hit);
    void toggleFavourite(const MediaItem &channel);

Q_SIGNALS:
    // A row holding the focus has gone; the page places the focus again.
    void focusLost();

private:
    struct Slot
    {
        QString id;
        QString signature;
        QPointer<GridRow> row;
    };
    struct Spec
    {
        QString id;
        QString signature;
        GridRow::Builder build;
    };

    AppState *state() const;
    QList<Spec> specs(const HomeInputs &inputs, const QDateTime &now);
    Spec guideSpec(const QString &id, const QString &title, const QList<GuideHit> &hits, const QDateTime &now);
    void apply(const QList<Spec> &wanted);
    GridRow::Builder channelRow(const QString &title, const QList<MediaItem> &channels);
    GridRow::Builder picksRow(const QString &title, const QList<GuideHit> &hits);
    GridRow::Builder resumeRow(const QList<ResumeEntry> &entries);
    void relayout();
    QCoro::Task<void> actSteps(GuideHit hit);

    PlayChannel m_playChannel;
    std::function<void()> m_refreshHome;
    QList<Slot> m_slots;
    QWidget *m_spacer;
    std::optional<int> m_spacerIndex;
    QVBoxLayout *m_column;
    int m_actGeneration = 0;
};

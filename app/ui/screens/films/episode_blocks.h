#pragma once

#include "models/media.h"
#include "services/storage/library_store.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class FocusTile;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

// One listed episode: already dressed, with its resume point.
struct EpisodeRow
{
    Episode episode;
    std::optional<ResumeEntry> resume;
};

// The tile texts of an episode: "5. Title" ("5. Episode 5" without a title) and "45m" from a
// minute on (none below). Any thread.
namespace EpisodeText {
QString titleLine(const Episode &episode);
std::optional<QString> duration(const Episode &episode);
} // namespace EpisodeText

// The episodes of one season as a column of tiles inside the page's scroll area. Only the
// tiles of the rows in view (and two on either side) exist; tiles leaving the view are kept
// for the rows coming in, except the one with the focus. UI thread only.
class EpisodeColumn final : public QWidget
{
    Q_OBJECT
public:
    EpisodeColumn(QScrollArea *page, qreal gutter, bool compact, QWidget *parent = nullptr);

    void setRows(QList<EpisodeRow> rows, std::function<void(int row)> play);
    int rowCount() const { return int(m_rows.size()); }
    // Tiles made so far, and those showing a row now.
    int tilesMade() const { return int(m_all.size()); }
    int tilesShown() const { return int(m_built.size()); }
    FocusTile *tileAt(int row) const { return m_built.value(row); }
    // The row's box in the column.
    QRect rowRect(int row) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void measure();
    void build();
    FocusTile *take();
    void bind(FocusTile *tile, int row);

    QScrollArea *m_page;
    qreal m_gutter;
    bool m_compact;
    QList<EpisodeRow> m_rows;
    std::function<void(int)> m_play;
    std::vector<int> m_tops; // top of every row, then the end
    int m_measuredWidth = -1;
    int m_focusRow = -1; // the row whose tile had the focus last
    QHash<int, FocusTile *> m_built;
    std::vector<FocusTile *> m_pool;
    std::vector<QPointer<FocusTile>> m_all;
};

// The episode blocks of the detail page: the failure line, the spinner while loading, or the
// heading "Episodes", the season chips (more than one season) and the chosen season's tiles.
class EpisodeBlocks final : public QWidget
{
    Q_OBJECT
public:
    EpisodeBlocks(QScrollArea *page, qreal gutter, bool compact, QWidget *parent = nullptr);

    void showError(const QString &text);
    void showLoading();
    // seasons: ascending; rows: the chosen season's dressed episodes.
    void showSeason(const QList<int> &seasons, int season, QList<EpisodeRow> rows, std::function<void(int row)> play,
                    std::function<void(int season)> choose);

    EpisodeColumn *column() const { return m_column; }
    QList<FocusTile *> chips() const { return m_chips; }
    QLabel *errorLabel() const { return m_error; }
    bool loadingShown() const;

private:
    void showChips(const QList<int> &seasons, int season, std::function<void(int)> choose);

    QStackedLayout *m_stack;
    QLabel *m_error;
    QWidget *m_spinner;
    QWidget *m_list;
    QScrollArea *m_chipScroll;
    QHBoxLayout *m_chipRow;
    QList<FocusTile *> m_chips;
    QList<int> m_chipSeasons;
    int m_chipSeason = -1;
    std::function<void(int)> m_choose;
    EpisodeColumn *m_column;
};

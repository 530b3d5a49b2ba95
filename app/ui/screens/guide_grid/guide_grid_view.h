#pragma once

#include "models/media.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/guide_grid/guide_window.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AppState;
class GuideRecorder;
class ListingNotifier;

// What the grid draws in one frame: the channels of the group and the guide window.
struct GuideFrame
{
    QList<MediaItem> channels;
    QDateTime windowStart;
    std::chrono::minutes span{120};
    GuideWindow::Geometry geometry;
    bool compact = false;
    QString selectedKey;
    QDateTime now;
};

// One cell of a row as drawn: the channel cell, a programme cell or the empty-window cell.
struct GuideCell
{
    enum class Kind { channel, programme, empty };
    Kind kind = Kind::programme;
    QString id;       // the channel cell's is "chan:" + the channel key
    QRectF rect;      // in row coordinates (x from the row's left, y from its top); mirrored right to left
    std::optional<EpgProgramme> programme;
    QString title;
    std::optional<QString> times;
    bool isNow = false;
    bool isPast = false;
    bool catchup = false;
    bool reminder = false;
    bool recording = false;
    bool cutStart = false;
    bool cutEnd = false;
};

// The time ruler and the channel rows of the guide: one painted widget over a list of thousands
// of rows, of which only those on screen are laid out and ask for their listings. It holds the
// focus itself and moves it between its cells (Up and Down to the nearest cell of the next row by
// its position, Left and Right along the row); a key at the edge of the window goes to the edge
// handler first. Right to left the rows are mirrored: the channel column at the right, time running
// leftwards, and the arrows move the focus the way they point (Left to later programmes). To the arrow-key rule its cells are targets of their own: an arrow from outside
// lands on the nearest cell on screen, and one leaving the grid is measured from the focused cell.
// UI thread only.
class GuideGridView final : public QWidget, public TvFocusCells
{
    Q_OBJECT
public:
    struct Hooks
    {
        // A cell took focus: the channel, the programme or none, and whether it is a programme or
        // empty-window cell.
        std::function<void(const MediaItem &, std::optional<EpgProgramme>, bool block)> onSelect;
        // OK on a cell: the channel and the programme or none.
        std::function<void(const MediaItem &, std::optional<EpgProgramme>)> onActivate;
        // Left or Right on a cell: true when the window handled it.
        std::function<bool(int key)> onEdgeKey;
    };

    GuideGridView(AppState &state, GuideRecorder *recorder, Hooks hooks, QWidget *parent = nullptr);

    // Takes the frame and draws it; focus requests and focus repair act on it.
    void setFrame(GuideFrame frame);
    const GuideFrame &frame() const { return m_frame; }
    // Marks another channel of the frame as the selected one; only its row and the row of the
    // one before are drawn again.
    void setSelectedKey(const QString &key);

    // The cell with this id takes focus when it is next laid out.
    void requestFocus(const QString &id);
    const std::optional<QString> &focusRequest() const { return m_focusRequest; }
    // The focused cell's id and row; none before any cell had focus.
    const QString &focusedId() const { return m_focusId; }
    int focusedRow() const { return m_focusRow; }
    // Focuses a cell of a row (the channel cell when the id is empty) and reveals the row.
    void focusCell(int row, const QString &id);
    // An arrow from outside the grid: the nearest cell of the rows on screen takes the focus.
    void focusNearest(const QRect &from, TvDirection direction) override;

    int scrollY() const { return m_scrollY; }
    void setScrollY(int y);
    int rowHeight() const;
    int rulerHeight() const;
    // The cells of a row as drawn now; asks for its listing on first sight.
    QList<GuideCell> cellsOf(int row);
    // The row's message when no programme is in the window.
    QString emptyMessage(int row);

    void paintInto(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ListingNotifier *listingOf(const MediaItem &channel);
    // A box laid out from the row's left, and the cells, mirrored in the row when right to left.
    QRectF mirrored(const QRectF &box) const;
    QList<GuideCell> mirrored(QList<GuideCell> cells) const;
    bool pastDay() const;
    void applyFocusRequest();
    void repairFocus();
    void moveToCell(int row, const GuideCell &cell);
    // Hands the focus on out of the grid, measured from the focused cell.
    void leave(const GuideCell &cell, TvDirection direction);
    void reveal(int row);
    int maxScroll() const;
    int rowAt(double y) const;
    // The row's box in the widget (under the ruler, clipped to the list), and its redraw.
    QRect rowRect(int row) const;
    void updateRow(int row);
    int rowOfKey(const QString &key, int hint) const;
    void paintRows(QPainter &p, const QRect &dirty);
    void paintRuler(QPainter &p);
    void paintRow(QPainter &p, int row, double top);
    void paintChannelCell(QPainter &p, const MediaItem &channel, int number, const GuideCell &cell, bool lit);
    void paintProgrammeCell(QPainter &p, const GuideCell &cell, bool lit);

    AppState &m_state;
    GuideRecorder *m_recorder;
    Hooks m_hooks;
    GuideFrame m_frame;
    int m_scrollY = 0;
    int m_focusRow = 0;
    int m_selectedRow = -1; // the row of the frame's selected channel, -1 when not listed
    QString m_focusId;
    std::optional<QString> m_focusRequest;
    QSet<QString> m_followed;                      // channel keys asked for in this frame
    QHash<QString, ListingNotifier *> m_notifiers; // by channel key; each redraws the grid
};

// The cell id of a channel cell.
QString channelCellId(const QString &channelKey);

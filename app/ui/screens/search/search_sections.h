#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FocusTile;
class QScrollArea;

// What the search page shows below its field, in the order shown.
struct SearchContent
{
    struct Recent
    {
        MediaItem channel;
        QString now; // the title of the programme on now, or empty
    };

    QList<Recent> recent;        // "Recently watched", at most eight
    bool noMatches = false;      // "No matches"
    QList<MediaItem> posters;    // the films and series found, in order
    QList<MediaItem> channels;   // "Channels"
    bool programmes = false;     // "Programmes": the hits, or the guide's status
    QList<GuideHit> hits;
    QPointer<const GuideIndex> guide;
    int guideState = 0;          // the guide's loading, loaded and failed state, for the status

    // What tells two contents apart on screen.
    size_t signature() const;
};

// What the rows and cells of the sections do on OK.
struct SearchActions
{
    std::function<void(const MediaItem &channel)> recent;
    std::function<void(const MediaItem &item)> poster;
    std::function<void(const MediaItem &channel)> channel;
    std::function<void(const GuideHit &hit)> hit;
};

// The sections of the search page under its field, in one column whose entries (section titles,
// rows, rows of the poster grid, guide tiles) lie at fixed places: only those within a screen
// below the view, or below the focused one, are built, as the view or the focus comes near
// them. A new content builds afresh, giving the focus back to the entry that had it when it is
// still there. Made under the state's scope (the posters read it). UI thread only.
class SearchSections final : public QWidget
{
    Q_OBJECT
public:
    SearchSections(QScrollArea *scroll, SearchActions actions, QWidget *parent = nullptr);

    // Shows the content unless it is what is shown already (or force).
    void show(SearchContent content, bool force = false);
    const SearchContent &content() const { return m_content; }
    // The focusable entries built so far.
    int cellsBuilt() const { return m_cells; }
    // The first focusable entry built, or null.
    QWidget *firstFocusable() const;
    // Builds what lies near the view or the focused entry.
    void growIfNear();

    // The columns of the poster grid in a width, and the width of one cell.
    static int columnsFor(qreal width, qreal posterWidth, qreal spacing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        enum class Kind { title, recent, noMatches, posterRow, channel, hit, status } kind;
        int index = -1; // in its list; a poster row's first poster
        QString text{}; // a title's text and key
        int top = 0;
        int height = 0;
    };

    void place();
    void clearBuilt();
    void grow(int upTo);
    int entriesAbove(int y) const;
    QWidget *make(const Entry &entry);
    FocusTile *rowTile(const QString &key, const QString &glyph, const QString &title, const QString &subtitle,
                       std::function<void()> onTap, QWidget *parent);
    void watchFocus(FocusTile *tile);
    void restoreFocus(const QString &key);

    QScrollArea *m_scroll;
    SearchActions m_actions;
    SearchContent m_content;
    bool m_shown = false;
    size_t m_signature = 0;
    QList<Entry> m_entries;
    QList<QWidget *> m_built;
    int m_columns = 1;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_cells = 0;
    int m_laidWidth = -1;
    bool m_growing = false;
};

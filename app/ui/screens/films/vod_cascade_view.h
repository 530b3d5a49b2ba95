#pragma once

#include "models/media.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class ConnectorAnchors;
class FocusTile;
class MetadataNotifier;
class QKeyEvent;
class QStackedWidget;
class SignInServices;
class VirtualList;
class VodColumn;
class VodDetailsPane;
class VodFrame;
class VodHeader;
class VodPlank;
class VodShelfStrip;

// The Zodovad view of films or series (object name "vod-cascade-movie" or "vod-cascade-series"):
// the groups (All, My List, New this week, the categories), the titles of the current group and
// the details of the current title side by side over a still backdrop, in one of four looks
// ("standard", "cards", "max", "shelf"). The zone that owns the focus moves with the arrow keys,
// OK and Back one column at a time; from the groups, Left and Escape leave the view (onBack),
// and the shell's Back steps back through handleShellBack. Rows exist for the visible slots only
// and the focus is kept by index; a row that is not built is reached by one jump of its list and
// focused a frame later, unless a later move overtook it. The full details (and a series'
// episodes) load for the title on which the user rests 260 ms. Nothing of the choice is stored:
// it lives as long as the view. UI thread only.
class VodCascadeView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDetailsWait{260};

    enum class Zone { browse, presentation, titles, details };

    // One row of the browse column.
    struct Group
    {
        std::optional<QString> id; // none for All
        QString name;
        Glyph icon;
    };

    VodCascadeView(MediaKind kind, QString presentation, std::function<void()> onBack, QWidget *parent = nullptr);
    ~VodCascadeView() override;

    // The shell's Back while its Movies or Series page is shown: false without a mounted view of
    // the kind or in zone browse; otherwise steps back one column and answers true.
    static bool handleShellBack(MediaKind kind);

    MediaKind kind() const { return m_kind; }
    const QString &presentation() const { return m_presentation; }
    // Draws the view in another look; zone, group and title stay.
    void setPresentation(QString presentation);

    // ---- The state ----
    Zone zone() const { return m_zone; }
    int groupIndex() const { return m_groupIndex; }
    int titleIndex() const { return m_titleIndex; }
    bool shelfShown() const { return m_shelfShown; }
    double shelfExtent() const { return m_shelfExtent; }
    bool returningToTitles() const { return m_returningToTitles; }
    const std::optional<QString> &detailsKey() const { return m_detailsKey; }
    const QList<Episode> &episodes() const { return m_episodes; }
    const std::optional<QString> &episodesKey() const { return m_episodesKey; }

    QList<Group> groups() const;
    QList<MediaItem> items(const Group &group) const;
    QList<MediaItem> currentItems() const;
    std::optional<MediaItem> selected() const;

    // ---- Operations of the tiles, buttons and keys ----
    void setGroup(int index);
    void show(int index);
    void alongShelf(int delta);
    void toDetails();
    void focusTitle();
    void focusGroup();
    void stepBack();

    // ---- Layout predicates ----
    bool phonePortrait() const;
    bool cards() const { return m_presentation == QLatin1String("cards"); }
    bool shelf() const { return m_presentation == QLatin1String("shelf"); }
    double titleExtent() const;
    bool wide() const;

    // ---- What it shows (tests and the benchmark read it) ----
    VirtualList *groupList() const { return m_groupList; }
    VirtualList *titleList() const { return m_titleList; }
    VirtualList *shelfList() const { return m_shelfList; }
    FocusTile *presentationTile() const { return m_presentationTile; }
    QWidget *addSourceButton() const;
    VodDetailsPane *details() const { return m_details; }
    VodHeader *header() const { return m_header; }
    ConnectorAnchors *anchors() const { return m_anchors; }
    QWidget *frame() const;
    // Which columns are shown now.
    bool titleColumnShown() const;
    bool detailsColumnShown() const;
    // Focus widgets made so far: bounded by the screen, not the lists.
    int focusNodes() const;

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void enter(Zone zone);
    void showZone();
    bool keys(QKeyEvent *event);
    void focusRow(VirtualList *list, int index, bool titles);
    void scheduleDetails(const MediaItem &item);
    QCoro::Task<void> loadDetails(quint64 generation, MediaItem item);
    void scheduleMeasure();
    void measure();
    void layoutFrame();
    void applyExtents();
    // Sets a list's row extent and gap, only when they change (a change binds every row afresh).
    void setExtent(VirtualList *list, int extent, int spacing);
    void bindGroup(FocusTile *tile, int index);
    void bindTitle(FocusTile *tile, int index);
    void bindCover(FocusTile *tile, int index);
    void rebindVisible(VirtualList *list);
    void updateTitles(bool listChanged);
    void updateHeader();
    void updateDetails();
    void groupFocused(int index);
    void titleFocused(int index);
    void openCurrent(int index);
    void toggleMyList();
    QCoro::Task<void> choosePresentation();

    const MediaKind m_kind;
    QString m_presentation;
    const std::function<void()> m_onBack;
    QPointer<AppState> m_state;
    std::unique_ptr<SignInServices> m_signIn;

    // The state.
    Zone m_zone = Zone::browse;
    int m_groupIndex = 0;
    int m_titleIndex = 0;
    bool m_shelfShown = false;
    double m_shelfExtent = 100;
    quint64 m_focusSerial = 0;
    bool m_returningToTitles = false;
    int m_selectedByPress = -1; // the cover a pointer press made current
    quint64 m_detailsGeneration = 0;
    std::optional<QString> m_detailsKey;
    QList<Episode> m_episodes;
    std::optional<QString> m_episodesKey;

    // What the last build read.
    QList<Group> m_groups;
    QList<MediaItem> m_items;
    bool m_started = false;
    bool m_measureQueued = false;
    std::shared_ptr<MetadataNotifier> m_notifier;
    QString m_followed;
    QHash<const VirtualList *, std::pair<int, int>> m_extents;

    QWidget *m_backdrop = nullptr;
    VodHeader *m_header = nullptr;
    VodFrame *m_frame = nullptr;
    ConnectorAnchors *m_anchors = nullptr;
    VodColumn *m_browseColumn = nullptr;
    VodColumn *m_titleColumn = nullptr;
    VodColumn *m_detailsColumn = nullptr;
    VodColumn *m_shelfColumn = nullptr;
    QWidget *m_shelfRule = nullptr;
    FocusTile *m_presentationTile = nullptr;
    VirtualList *m_groupList = nullptr;
    VirtualList *m_titleList = nullptr;
    VirtualList *m_shelfList = nullptr;
    VodPlank *m_plank = nullptr;
    VodShelfStrip *m_shelfStrip = nullptr;
    QStackedWidget *m_titleStack = nullptr;
    QWidget *m_nothingHere = nullptr;
    QWidget *m_addSource = nullptr;
    VodDetailsPane *m_details = nullptr;
};

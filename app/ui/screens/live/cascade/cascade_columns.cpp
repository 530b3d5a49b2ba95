/*
 * Shows groups, channels and a workspace side by side, with virtual lists that fill row tiles on
 * demand. New data arrives through setGroups and setChannels, which either reset a list's count or
 * rebind its rows; binding then reads the data and the current selection into the tile's face.
 * Focus, taps and movement go out through the hooks, and nothing here changes the selection
 * itself. The arrangement is stored first and takes effect when the row extents and the column
 * layout are applied.
 */
#include "ui/screens/live/cascade/cascade_columns.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/cascade/cascade_frame.h"
#include "ui/screens/live/cascade/cascade_rows.h"
#include "ui/screens/live/live_views.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QRgb kCascadeDivider = 0x70425159;

// A focus tile of a row with its painted face.
template<typename Face>
FocusTile *cascadeRowTile(std::function<void(FocusTile *, bool)> onFocus)
{
    // Focus shows only through the face's lit state, so the tile's own scaling and ring are
    // switched off. The focus callback receives the tile rather than an index, because a tile has
    // no fixed row when it is made; the list is asked for its index at the moment of focus.
    auto *tile = new FocusTile;
    auto *face = new Face;
    tile->setContent(face);
    tile->setFocusedScale(1);
    tile->setRing(false);
    tile->setRadius(Ui::u(12));
    QObject::connect(tile, &FocusTile::litChanged, face, [face](bool lit) { face->setLit(lit); });
    tile->setOnFocus([tile, onFocus = std::move(onFocus)](bool on) { onFocus(tile, on); });
    return tile;
}

} // namespace

int cascadeGroupIndex(const QList<LiveGroup> &groups, const QString &id)
{
    const auto found = std::find_if(groups.cbegin(), groups.cend(), [&](const LiveGroup &g) { return g.id == id; });
    return found == groups.cend() ? -1 : int(found - groups.cbegin());
}

// Copies of one channel share a key, so the hinted position is tried first to stay on the same
// copy. With the key at 2 and 7, a hint of 7 returns 7, while a hint of -1, or one that points at
// another channel, returns 2. An unknown key gives -1.
int cascadeChannelIndex(const QList<MediaItem> &channels, const QString &key, int hint)
{
    if (hint >= 0 && hint < channels.size() && channels.at(hint).key() == key)
        return hint;
    const auto found = std::find_if(channels.cbegin(), channels.cend(), [&](const MediaItem &c) { return c.key() == key; });
    return found == channels.cend() ? -1 : int(found - channels.cbegin());
}

// The hooks are called without a check, so the caller has to fill all of them. The anchors are
// used for as long as the columns live.
CascadeColumns::CascadeColumns(AppState &state, const CascadeSelection &selection, ConnectorAnchors *anchors,
                               QWidget *workspace, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_state(&state), m_selection(selection), m_anchors(anchors), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("cascade-shell"));
    m_anchors->setStage(this);

    // Group column.
    m_groupColumn = new CascadeSurface(this);
    m_groupColumn->setObjectName(QStringLiteral("cascade-context-column"));
    m_groupList = new VirtualList;
    m_groupList->setObjectName(QStringLiteral("cascade-groups"));
    m_groupList->setFactory([this] {
        return cascadeRowTile<GroupRowFace>([this](FocusTile *tile, bool on) {
            if (on)
                m_hooks.groupFocused(m_groupList->indexOf(tile));
        });
    });
    m_groupList->setBinder([this](FocusTile *tile, int index) { bindGroup(tile, index); });
    // Channel column.
    m_channelColumn = new CascadeSurface(this);
    m_channelColumn->setObjectName(QStringLiteral("cascade-media-column"));
    m_channelList = new VirtualList;
    m_channelList->setObjectName(QStringLiteral("cascade-channels"));
    m_channelList->setFactory([this] {
        auto *tile = cascadeRowTile<ChannelRowFace>([this](FocusTile *t, bool on) {
            if (on)
                m_hooks.channelFocused(m_channelList->indexOf(t));
        });
        return tile;
    });
    m_channelList->setBinder([this](FocusTile *tile, int index) { bindChannel(tile, index); });
    m_channelList->setFocusPolicy(Qt::ClickFocus);
    TvFocusPolicy::setSkipTraversal(m_channelList);
    for (VirtualList *list : {m_groupList, m_channelList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->viewport()->setAutoFillBackground(false);
        list->setSpacing(qRound(Ui::u(8)));
        // Scrolling shifts the rows under the connector, so positions taken by an earlier measure
        // no longer hold.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_hooks.moved(); });
    }
    m_groupTag = frameCascadeColumn(m_groupColumn, Luro::tr(QStringLiteral("Categories")), m_groupList);
    m_channelStack = new QStackedWidget;
    // The order of the pages matters: setChannels picks page 0 for the list and page 1 for the "No
    // channels" text.
    m_channelStack->addWidget(m_channelList);
    auto *noChannels = cascadeText(Luro::tr(QStringLiteral("No channels")), N3::muted().rgba(), 13, QFont::Normal);
    noChannels->setObjectName(QStringLiteral("cascade-no-channels"));
    noChannels->setAlignment(Qt::AlignCenter);
    m_channelStack->addWidget(noChannels);
    m_channelTag = frameCascadeColumn(m_channelColumn, Luro::tr(QStringLiteral("Channels")), m_channelStack);
    m_groupDim = new CascadeColumnDim(m_groupColumn);
    m_channelDim = new CascadeColumnDim(m_channelColumn);

    // Workspace column.
    m_workspaceColumn = new CascadeSurface(this);
    m_workspaceColumn->setObjectName(QStringLiteral("cascade-workspace-column"));
    auto *wsBox = new QVBoxLayout(m_workspaceColumn);
    const int pad = qRound(Ui::u(13));
    wsBox->setContentsMargins(pad, pad, pad, pad);
    // The layout makes the workspace a child of this column, so it is destroyed together with the
    // column.
    wsBox->addWidget(workspace);

    new CascadeConnector(m_anchors, this);
}

void CascadeColumns::setGroups(QList<LiveGroup> groups)
{
    // The comparison has to come before the move, which overwrites the old list. Equal groups
    // still get every row rebound, because the mark of the selected group comes from the selection
    // and may have changed on its own.
    const bool changed = groups != m_groups;
    m_groups = std::move(groups);
    if (changed)
        m_groupList->setCount(int(m_groups.size()));
    else
        for (int i = 0; i < m_groups.size(); ++i)
            m_groupList->rebind(i);
}

void CascadeColumns::setChannels(const QString &groupId, QList<MediaItem> channels)
{
    // Compares storage instead of channels, which stays cheap for long lists: two QLists that
    // share their data have the same address. An equal list in storage of its own counts as
    // changed. The old list is still held here, so its address cannot have been reused for another
    // one.
    const bool changed = groupId != m_channelsOf || channels.constData() != m_channels.constData()
                         || channels.size() != m_channels.size();
    m_channels = std::move(channels);
    m_channelsOf = groupId;
    if (changed) {
        m_channelList->setCount(int(m_channels.size()));
    } else {
        const auto [first, last] = m_channelList->visibleRange();
        // Only rows in view and three on either side are refreshed: with 10 to 18 visible, 7 to 21
        // are rebound. A negative first means that no row is visible, and the loop does not start.
        // bindChannel ignores an index past the end.
        for (int i = std::max(0, first - 3); first >= 0 && i <= last + 3; ++i)
            m_channelList->rebind(i);
    }
    m_channelStack->setCurrentIndex(m_channels.isEmpty() ? 1 : 0);
}

void CascadeColumns::rebindChannel(int index)
{
    m_channelList->rebind(index);
}

// ---- Layout ------------------------------------------------------------------------------------

void CascadeColumns::setArrangement(bool narrow, bool workspaceOpen)
{
    // Only stores the choice. Widths follow with the next layoutColumns and row heights with the
    // next applyRowExtents.
    m_narrow = narrow;
    m_workspaceOpen = workspaceOpen;
}

// Rows grow with the text in two steps: by up to 14 units until the factor reaches 1.5, then by up
// to 60 more until 2.5. A factor of 1.6 in the wide arrangement on a landscape screen gives 120 +
// 14 + 6 = 140. Narrow rows start at 90 but gain up to 16 units more, and a factor below 1 does
// not shrink them.
qreal CascadeColumns::channelRowExtent() const
{
    const QSizeF screen = Ui::screen();
    const bool portraitSmall = screen.height() > screen.width() && screen.width() < 600;
    const qreal t = Ui::textScale() * Ui::scale();
    const qreal base = m_narrow ? 90 : 120;
    const qreal extent = base + (portraitSmall ? 16 : 0) + 28 * std::clamp<qreal>(t - 1, 0, 0.5)
                         + 60 * std::clamp<qreal>(t - 1.5, 0, 1) + (m_narrow ? 32 * std::clamp<qreal>(t - 1, 0, 0.5) : 0);
    return Ui::u(extent);
}

qreal CascadeColumns::groupRowExtent() const
{
    return Ui::u(m_narrow ? 47 : 84);
}

// The height of row 0 stands for the extent a list uses now. An unchanged extent leaves that list
// alone; a new one is set first and the same count is then given again.
void CascadeColumns::applyRowExtents()
{
    const int groupExtent = qRound(groupRowExtent());
    const int channelExtent = qRound(channelRowExtent());
    if (m_groupList->itemRect(0).height() != groupExtent) {
        m_groupList->setUniformExtent(groupExtent);
        m_groupList->setCount(m_groupList->count());
    }
    if (m_channelList->itemRect(0).height() != channelExtent) {
        m_channelList->setUniformExtent(channelExtent);
        m_channelList->setCount(m_channelList->count());
    }
}

// Places the columns from the reading start with one pixel for each divider. At a width of 1000 in
// the wide arrangement with everything shown, the groups take 0 to 204, a divider stands at 205,
// the channels begin at 206 and are 290 wide, the next divider is at 496 and the workspace gets
// the 503 pixels from 497.
void CascadeColumns::layoutColumns()
{
    const int w = width();
    const int h = height();
    const QSizeF screen = Ui::screen();
    const bool landscape = screen.width() > screen.height();
    int groupWidth = 0;
    int channelWidth = 0;
    if (!m_narrow) {
        groupWidth = qRound(0.205 * w);
        channelWidth = qRound(0.29 * w);
    } else {
        // The condition covers both tests: a landscape screen or one at least 600 wide gets 30 %
        // within fixed limits, and a small upright one gets 47 %. There a width of 400 gives the
        // groups 188 and the channels 400 - 188 - 1 = 211.
        groupWidth = landscape || screen.width() >= 600 ? qRound(std::clamp(0.3 * w, Ui::u(160), Ui::u(250)))
                                                        : qRound(0.47 * w);
        channelWidth = m_workspaceOpen ? 0 : w - groupWidth - 1;
    }
    // From the reading start: right to left the groups stand at the right edge.
    const bool rtl = isRightToLeft();
    const auto place = [w, h, rtl](QWidget *column, int x, int width) {
        column->setGeometry(rtl ? w - x - width : x, 0, width, h);
    };
    place(m_groupColumn, 0, groupWidth);
    QList<int> dividers{groupWidth};
    int x = groupWidth + 1;
    m_channelColumn->setVisible(channelsShown());
    if (channelsShown()) {
        place(m_channelColumn, x, channelWidth);
        x += channelWidth;
        if (workspaceShown()) {
            dividers << x;
            x += 1;
        }
    }
    m_workspaceColumn->setVisible(workspaceShown());
    if (workspaceShown())
        place(m_workspaceColumn, x, std::max(0, w - x));
    if (rtl) {
        // Mirrors a one-pixel line, hence the extra 1: in a width of 1000 a divider at 205 moves
        // to 794, right beside the groups that now begin at 795.
        for (int &divider : dividers)
            divider = w - 1 - divider;
    }
    m_dividers = dividers;
    // The dividers are painted by this widget and not by the columns, so new positions need a
    // repaint. The hook follows once all columns have their new geometry.
    update();
    m_hooks.moved();
}

// Highlights the active column, and among groups and channels only the active one shows its tag
// while the other is dimmed. With the workspace active neither is dimmed and neither tag shows.
void CascadeColumns::showZone(CascadeSelection::Zone zone)
{
    using Zone = CascadeSelection::Zone;
    m_groupColumn->setDecoration(Zodovad::panel(zone == Zone::context));
    m_channelColumn->setDecoration(Zodovad::panel(zone == Zone::media));
    m_workspaceColumn->setDecoration(Zodovad::panel(zone == Zone::workspace));
    m_groupDim->setVisible(zone == Zone::media);
    m_channelDim->setVisible(zone == Zone::context);
    // The dims must lie above whatever else their column holds, or the rows would cover them.
    m_groupDim->raise();
    m_channelDim->raise();
    m_groupTag->setVisible(zone == Zone::context);
    m_channelTag->setVisible(zone == Zone::media);
}

void CascadeColumns::resizeEvent(QResizeEvent *)
{
    layoutColumns();
}

void CascadeColumns::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Zodovad::shell().paint(p, QRectF(rect()));
    p.setPen(Qt::NoPen);
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and
    // draw solid lines.
    p.setBrush(QColor::fromRgba(kCascadeDivider));
    for (int x : m_dividers)
        p.drawRect(QRectF(x, Ui::u(1), 1, height() - 2 * Ui::u(1)));
}

// ---- Rows --------------------------------------------------------------------------------------

void CascadeColumns::bindGroup(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const LiveGroup &group = m_groups.at(index);
    const QSizeF screen = Ui::screen();
    const bool wideScreen = screen.width() >= 600;
    GroupRowData data{liveGroupGlyph(group), liveGroupLabel(group), group.count, index == m_selection.groupIndex(), !m_narrow,
                      wideScreen || screen.width() > screen.height(), wideScreen};
    // The cast relies on the group list's factory, which gives each of its tiles a GroupRowFace.
    static_cast<GroupRowFace *>(tile->content())->set(std::move(data));
    tile->setObjectName(QStringLiteral("g-") + group.id);
    tile->setQuickFlash(true);
    // The tap handler keeps the index of this binding and is set again at every bind, so a tile
    // that shows another group reports that one. The guarded pointer makes a tap after the columns
    // are gone do nothing.
    QPointer<CascadeColumns> self = this;
    tile->setOnTap([self, index] {
        if (self)
            self->m_hooks.groupActivated(index);
    });
}

void CascadeColumns::bindChannel(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_channels.size() || !m_state)
        return;
    const MediaItem &channel = m_channels.at(index);
    const QSizeF screen = Ui::screen();
    const bool wideScreen = screen.width() >= 600;
    auto *face = static_cast<ChannelRowFace *>(tile->content());
    EpgService &epg = m_state->epg();
    // One reading of the clock serves both the programme lookup and the face, so the two cannot
    // disagree around a programme change.
    const QDateTime now = m_state->clock().now();
    face->set(ChannelRowData{channel, index == m_selection.focusedChannel(), !m_narrow, wideScreen || screen.width() > screen.height(),
                             wideScreen, epg.nowOn(channel, now), now});
    QPointer<VirtualList> list = m_channelList;
    // A guide change rebinds the row by its index, which looks up the current programme again. The
    // guarded list pointer covers an update that arrives after the list has gone.
    face->follow(epg.watch(channel), [list, index] {
        if (list)
            list->rebind(index);
    });
    // Copies of one channel share a key: the position tells them apart.
    tile->setObjectName(QStringLiteral("c-%1-%2").arg(index).arg(channel.key()));
    QPointer<CascadeColumns> self = this;
    tile->setOnTap([self, index] {
        if (self)
            self->m_hooks.channelActivated(index);
    });
}

// ---- Focus and connector -----------------------------------------------------------------------

void CascadeColumns::focusRow(VirtualList *list, int index, int count)
{
    // An empty list has no row to focus, and the clamp below needs an upper bound of at least 0.
    if (count <= 0)
        return;
    const int i = std::clamp(index, 0, count - 1);
    if (!list->tileAt(i)) {
        // Rows have one extent, so any row's offset is known: one jump puts it in the middle.
        const QRect item = list->itemRect(i);
        const int viewport = list->viewport()->height();
        QScrollBar *bar = list->verticalScrollBar();
        // A row at top 6400 with height 120 in a viewport of 800 gives 6400 - 400 + 60 = 6060, so
        // its middle falls at 400, the middle of the view. The clamp keeps rows near either end
        // within the scroll range.
        bar->setValue(std::clamp(item.top() - viewport / 2 + item.height() / 2, 0, bar->maximum()));
    }
    list->setCurrentIndex(i, true);
}

void CascadeColumns::focusGroupRow(int index)
{
    focusRow(m_groupList, index, int(m_groups.size()));
}

void CascadeColumns::focusChannelRow(int index)
{
    focusRow(m_channelList, index, int(m_channels.size()));
}

// Works on the tiles as they stand now, so it has to run again after a scroll or a new layout. A
// row without a tile is passed as null, and so is the channel row while its column is hidden.
void CascadeColumns::measure(bool toWorkspace)
{
    const QWidget *groupRow = m_groupList->tileAt(m_selection.groupIndex());
    const QWidget *channelRow = channelsShown() ? m_channelList->tileAt(m_selection.focusedChannel()) : nullptr;
    m_anchors->measure(groupRow, toWorkspace, channelRow);
}

// Counts the tiles that exist in both lists, which is not the number of groups and channels.
int CascadeColumns::rowTiles() const
{
    return m_groupList->tileCount() + m_channelList->tileCount();
}

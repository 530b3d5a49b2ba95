/*
 * Runs the browsing screen for one media kind: groups lead to titles, and titles to details or, in
 * the shelf look, to a strip of covers. Keys, taps and focus callbacks change the zone, the group
 * index or the title index; refresh then rebuilds everything from the app state, while show and
 * enter update just the parts they affect. Work that must wait for layout runs from zero timers,
 * and details load after a pause. Serials and generations make outdated requests drop out. Indices
 * refer to m_groups and m_items, so refresh clamps them before other code reads them.
 */
#include "ui/screens/films/vod_cascade_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/metadata/metadata_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/viewers.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/vod_cascade_details.h"
#include "ui/screens/films/vod_cascade_faces.h"
#include "ui/screens/films/vod_cascade_parts.h"
#include "ui/screens/films/vod_cascade_rules.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The mounted view of each kind; an entry goes with its view.
QHash<MediaKind, QPointer<VodCascadeView>> &vodShellViews()
{
    // One table for all views, so the static handleShellBack can find a view by kind alone. The
    // QPointer turns null if a view goes away, which is why readers test it.
    static QHash<MediaKind, QPointer<VodCascadeView>> views;
    return views;
}

QString vodKindName(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("series") : QStringLiteral("movie");
}

// A row tile with its painted face, as the lists make them.
template<typename Face>
FocusTile *vodRowTile(qreal radius)
{
    // The scale of 1 and the missing ring leave the focus look to the face, which hears of it
    // through litChanged. The binders cast tile->content() back to Face without a check, so a
    // list's factory and binder must agree on the type.
    auto *tile = new FocusTile;
    auto *face = new Face;
    tile->setContent(face);
    tile->setFocusedScale(1);
    tile->setRing(false);
    tile->setRadius(radius);
    QObject::connect(tile, &FocusTile::litChanged, face, [face](bool lit) { face->setLit(lit); });
    return tile;
}

void vodPlainList(VirtualList *list)
{
    // The list itself takes no focus and is left out of traversal; its row tiles take focus
    // instead, and keys() decides where it moves.
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    list->setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(list);
}

QScrollBar *vodBar(VirtualList *list)
{
    return list->orientation() == Qt::Horizontal ? list->horizontalScrollBar() : list->verticalScrollBar();
}

} // namespace

VodCascadeView::VodCascadeView(MediaKind kind, QString presentation, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_presentation(std::move(presentation)), m_onBack(std::move(onBack)),
      m_signIn(std::make_unique<ProgramSignInServices>()), m_anchors(new ConnectorAnchors(this))
{
    // The order matters: m_state must be set before refresh, which returns at once without it, and
    // build must have made the columns and lists before the event filter or refresh can touch
    // them.
    setObjectName(QStringLiteral("vod-cascade-") + vodKindName(kind));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    m_state = &AppScope::of(this);
    vodShellViews().insert(m_kind, this);
    build();
    qApp->installEventFilter(this);
    refresh();
}

VodCascadeView::~VodCascadeView()
{
    // The application outlives this view, so the filter is taken off before the members it uses go
    // away.
    qApp->removeEventFilter(this);
    ++m_detailsGeneration;
    auto &views = vodShellViews();
    // If a newer view of the same kind has already replaced the entry, it stays; removing by kind
    // alone would cut that view off from handleShellBack.
    if (views.value(m_kind) == this || views.value(m_kind).isNull())
        views.remove(m_kind);
}

bool VodCascadeView::handleShellBack(MediaKind kind)
{
    const QPointer<VodCascadeView> view = vodShellViews().value(kind);
    // In the browse zone there is no inner step left, so false hands the back action to the
    // caller. The presentation zone still counts as a step, back to browse.
    if (!view || view->m_zone == Zone::browse)
        return false;
    view->stepBack();
    return true;
}

// ---- Building ------------------------------------------------------------------------------------

void VodCascadeView::build()
{
    auto *backdrop = new StillBackdrop(QStringLiteral("assets/cascade/cascade-master-background.png"), Qt::AlignCenter,
                                       QColor::fromRgba(0x38000000), this);
    backdrop->placed()->setObjectName(QStringLiteral("vod-cascade-background"));
    backdrop->placed()->setParent(this);
    backdrop->placed()->lower();
    m_backdrop = backdrop->placed();

    m_header = new VodHeader(this);
    m_frame = new VodFrame(this);
    // The connector's anchors are measured against the frame, so the frame has to exist before the
    // stage is set; the panel follows once the details pane is built.
    m_anchors->setStage(m_frame);

    // Browse column: the "View" tile over the group rows.
    m_browseColumn = new VodColumn(Luro::tr(QStringLiteral("Browse")), m_frame);
    m_presentationTile = new FocusTile;
    m_presentationTile->setObjectName(QStringLiteral("cascade-presentation-picker"));
    auto *viewFace = new VodGroupFace;
    m_presentationTile->setContent(viewFace);
    m_presentationTile->setFocusedScale(1);
    m_presentationTile->setRadius(Ui::u(12));
    connect(m_presentationTile, &FocusTile::litChanged, viewFace, [viewFace](bool lit) { viewFace->setLit(lit); });
    // Focus drives the zone: however the tile got it, by key, pointer or code, the zone follows.
    // Losing focus changes nothing, because the tile that gains it reports its own zone.
    m_presentationTile->setOnFocus([this](bool on) {
        if (on)
            enter(Zone::presentation);
    });
    m_presentationTile->setOnTap([this] { detach(choosePresentation(), QStringLiteral("Choosing the look")); });
    m_groupList = new VirtualList;
    m_groupList->setObjectName(QStringLiteral("vod-groups"));
    vodPlainList(m_groupList);
    // Tiles are looked up by indexOf at the time of the event rather than by a captured index,
    // since the list can bind a tile to another row later.
    m_groupList->setFactory([this] {
        FocusTile *tile = vodRowTile<VodGroupFace>(Ui::u(12));
        tile->setOnFocus([this, tile](bool on) {
            if (on)
                groupFocused(m_groupList->indexOf(tile));
        });
        tile->setOnTap([this, tile] {
            const int index = m_groupList->indexOf(tile);
            setGroup(index);
            focusTitle();
        });
        return tile;
    });
    m_groupList->setBinder([this](FocusTile *tile, int index) { bindGroup(tile, index); });
    auto *browse = new QWidget;
    m_browseColumn->setContent(browse);
    m_browseColumn->setBrowse(m_presentationTile, m_groupList);

    // Title column: the rows, "Nothing here yet" or the add-source offer.
    m_titleColumn = new VodColumn(Luro::tr(m_kind == MediaKind::series ? QStringLiteral("TV Shows") : QStringLiteral("Movies")),
                                  m_frame);
    // The stack swaps the rows for a message or the add-source offer inside the same column, so
    // the column's geometry and heading don't depend on whether there are titles.
    m_titleStack = new QStackedWidget;
    m_titleList = new VirtualList;
    m_titleList->setObjectName(QStringLiteral("vod-titles"));
    vodPlainList(m_titleList);
    m_titleList->setFactory([this] {
        FocusTile *tile = vodRowTile<VodTitleFace>(Ui::u(12));
        tile->setOnFocus([this, tile](bool on) {
            if (on)
                titleFocused(m_titleList->indexOf(tile));
        });
        tile->setOnTap([this, tile] { openCurrent(m_titleList->indexOf(tile)); });
        return tile;
    });
    m_titleList->setBinder([this](FocusTile *tile, int index) { bindTitle(tile, index); });
    m_titleStack->addWidget(m_titleList);
    m_nothingHere = VodPalette::mutedLabel(Luro::tr(QStringLiteral("Nothing here yet")), QStringLiteral("vod-nothing-here"));
    m_titleStack->addWidget(m_nothingHere);
    m_titleColumn->setContent(m_titleStack);

    // Details column.
    m_detailsColumn = new VodColumn(QString(), m_frame);
    VodDetailsPane::Actions actions;
    // The actions capture this and read m_titleIndex when they run, so they act on the title
    // selected at that moment and the pane needs no index of its own.
    actions.open = [this] { openCurrent(m_titleIndex); };
    actions.toggleList = [this] { toggleMyList(); };
    actions.focused = [this] { enter(Zone::details); };
    m_details = new VodDetailsPane(std::move(actions));
    m_detailsColumn->setContent(m_details, true);
    m_anchors->setPanel(m_details->pictureBox());

    // Shelf strip.
    m_shelfColumn = new VodColumn(QString(), m_frame);
    m_shelfStrip = new VodShelfStrip;
    m_shelfList = new VirtualList(Qt::Horizontal);
    m_shelfList->setObjectName(QStringLiteral("vod-shelf"));
    vodPlainList(m_shelfList);
    m_shelfList->setFactory([this] {
        FocusTile *tile = vodRowTile<VodCoverFace>(Ui::u(8));
        tile->setOnFocus([this, tile](bool on) {
            if (!on)
                return;
            const int index = m_shelfList->indexOf(tile);
            // A press that focuses another cover selects it; its tap then opens nothing.
            m_selectedByPress = QApplication::mouseButtons() != Qt::NoButton && index != m_titleIndex ? index : -1;
            titleFocused(index);
        });
        tile->setOnTap([this, tile] {
            // The first tap selects, the second opens.
            const int index = m_shelfList->indexOf(tile);
            // The exchange uses the mark up. After the press on cover 5 above, this tap finds 5
            // and only shows it; the next tap finds -1 with 5 already current, and opens it.
            const bool justSelected = std::exchange(m_selectedByPress, -1) == index;
            if (index == m_titleIndex && !justSelected)
                openCurrent(index);
            else
                show(index);
        });
        return tile;
    });
    m_shelfList->setBinder([this](FocusTile *tile, int index) { bindCover(tile, index); });
    m_plank = new VodPlank;
    m_shelfStrip->setParts(m_shelfList, m_plank);
    m_shelfColumn->setContent(m_shelfStrip, true);
    m_shelfRule = new QWidget(m_frame);
    m_shelfRule->setAutoFillBackground(true);
    QPalette rule = m_shelfRule->palette();
    rule.setColor(QPalette::Window, VodPalette::of(VodPalette::kDivider));
    m_shelfRule->setPalette(rule);

    // Scrolling moves the rows that the connector points at, so each bar asks for a new
    // measurement.
    for (VirtualList *list : {m_groupList, m_titleList, m_shelfList})
        connect(vodBar(list), &QScrollBar::valueChanged, this, [this] { scheduleMeasure(); });
    new CascadeConnector(m_anchors, m_frame);
    applyExtents();
}

QWidget *VodCascadeView::frame() const
{
    return m_frame;
}

QWidget *VodCascadeView::addSourceButton() const
{
    // The offer stays in the stack once made, so its existence isn't enough: it counts only while
    // it is the current page.
    if (!m_addSource || m_titleStack->currentWidget() != m_addSource)
        return nullptr;
    return static_cast<AddSourceOffer *>(m_addSource)->button();
}

// ---- Groups and items ----------------------------------------------------------------------------

QList<VodCascadeView::Group> VodCascadeView::groups() const
{
    // These three entries are always there, so the list is never empty and clamping an index to
    // size - 1 is valid even without a state or categories. The All group is the one without an
    // id.
    QList<Group> out{{std::nullopt, Luro::tr(QStringLiteral("All")), Glyph{QStringLiteral("explore")}},
                     {QStringLiteral("__my_list__"), Luro::tr(QStringLiteral("My List")), Glyph{QStringLiteral("bookmark_border")}},
                     {QStringLiteral("__recent__"), Luro::tr(QStringLiteral("New this week")), Glyph{QStringLiteral("auto_awesome")}}};
    if (!m_state)
        return out;
    const Glyph category = VodPalette::kindGlyph(m_kind);
    for (const Category &c : m_state->catalogues().categoriesOf(m_kind))
        out << Group{c.id, Luro::bidi(c.name), category};
    return out;
}

QList<MediaItem> VodCascadeView::items(const Group &group) const
{
    if (!m_state)
        return {};
    Catalogues &catalogues = m_state->catalogues();
    // A missing id has to be handled first, because the comparisons below dereference it. The two
    // reserved ids are then matched before any id is taken for a category.
    if (!group.id)
        return catalogues.sortedVod(m_kind);
    if (*group.id == QLatin1String("__my_list__"))
        return catalogues.itemsWithKeys(m_kind, m_state->viewers().myList());
    if (*group.id == QLatin1String("__recent__"))
        return catalogues.recentlyAdded(m_kind);
    return catalogues.sortedVod(m_kind, group.id);
}

QList<MediaItem> VodCascadeView::currentItems() const
{
    const QList<Group> all = groups();
    return items(all.at(std::clamp(m_groupIndex, 0, int(all.size()) - 1)));
}

std::optional<MediaItem> VodCascadeView::selected() const
{
    // Asks the catalogues afresh instead of reading m_items, so it can differ from the rows on
    // screen if the state changed since the last refresh.
    const QList<MediaItem> list = currentItems();
    if (list.isEmpty())
        return std::nullopt;
    return list.at(std::clamp(m_titleIndex, 0, int(list.size()) - 1));
}

// ---- Rebuild -------------------------------------------------------------------------------------

void VodCascadeView::refresh()
{
    if (!m_state)
        return;
    m_groups = groups();
    // The number of categories can shrink between refreshes; clamping keeps the index valid for
    // the lookups that follow, here and in updateHeader.
    m_groupIndex = std::clamp(m_groupIndex, 0, int(m_groups.size()) - 1);
    const QList<MediaItem> items = this->items(m_groups.at(m_groupIndex));
    // QList shares its data, and m_items still holds the old block, so an equal pointer and size
    // mean the very same list and the rows need only a rebind. A newly built list counts as
    // changed even if its contents are equal.
    const bool listChanged = items.constData() != m_items.constData() || items.size() != m_items.size();
    m_items = items;
    m_titleIndex = m_items.isEmpty() ? 0 : std::clamp(m_titleIndex, 0, int(m_items.size()) - 1);
    if (m_groupList->count() != m_groups.size())
        m_groupList->setCount(int(m_groups.size()));
    else
        rebindVisible(m_groupList);
    static_cast<VodGroupFace *>(m_presentationTile->content())
        ->set(VodGroupLook{Glyph{QStringLiteral("tune")}, Luro::tr(QStringLiteral("View")), Glyph{QStringLiteral("expand_more")},
                           false, false, phonePortrait(), true});
    if (!m_items.isEmpty()) {
        const MediaItem &item = m_items.at(m_titleIndex);
        // Starts loading only for a title not yet asked for, so repeated refreshes, as during a
        // resize, don't keep restarting the wait.
        if (item.key() != m_detailsKey)
            scheduleDetails(item);
    }
    // The rows come before the layout, since layoutFrame calls updateTitles again itself if the
    // shelf appears or goes. The details come after it, because their hero look reads
    // m_shelfShown.
    updateTitles(listChanged);
    layoutFrame();
    updateHeader();
    updateDetails();
    showZone();
    scheduleMeasure();
}

void VodCascadeView::updateTitles(bool listChanged)
{
    const bool empty = m_items.isEmpty();
    if (empty) {
        if (m_state && m_state->catalogues().nothingAddedYet()) {
            // The offer is made the first time it is needed and then kept, so an empty catalogue
            // seen again shows the same widget.
            if (!m_addSource) {
                auto *offer = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{.buttonOnly = false, .autofocus = false,
                                                                                    .compact = true});
                offer->setObjectName(QStringLiteral("vod-add-source"));
                m_addSource = offer;
                m_titleStack->addWidget(offer);
            }
            m_titleStack->setCurrentWidget(m_addSource);
        } else {
            m_titleStack->setCurrentWidget(m_nothingHere);
        }
    } else {
        m_titleStack->setCurrentWidget(m_titleList);
    }
    // Just one of the two lists holds rows at a time. Both name their tiles "vod-title-" with the
    // item's key, so emptying the other also keeps it from holding rows for the same items.
    VirtualList *shown = m_shelfShown ? m_shelfList : m_titleList;
    VirtualList *other = m_shelfShown ? m_titleList : m_shelfList;
    if (other->count() != 0)
        other->setCount(0);
    if (listChanged || shown->count() != m_items.size())
        shown->setCount(int(m_items.size()));
    else
        rebindVisible(shown);
}

void VodCascadeView::rebindVisible(VirtualList *list)
{
    // Goes two rows past each end of the visible range, cut to the list: rows 0 to 5 visible out
    // of 20 rebinds 0 to 7. A negative first row means there is nothing to do.
    const auto [first, last] = list->visibleRange();
    if (first < 0)
        return;
    for (int i = std::max(0, first - 2); i <= std::min(list->count() - 1, last + 2); ++i)
        list->rebind(i);
}

void VodCascadeView::updateHeader()
{
    const QString group = m_groups.isEmpty() ? QString() : m_groups.at(m_groupIndex).name;
    QString trail = group;
    if (!m_items.isEmpty())
        trail += VodCascadeRules::kTrailSeparator + cleanTitle(m_items.at(m_titleIndex).name()).title;
    m_header->set(VodHeader::Look{VodCascadeRules::lookName(m_presentation),
                                 Luro::tr(m_kind == MediaKind::series ? QStringLiteral("TV Shows") : QStringLiteral("Movies")),
                                 trail, phonePortrait()});
}

void VodCascadeView::updateDetails()
{
    if (!m_state)
        return;
    VodDetailsContent content;
    content.presentation = m_presentation;
    content.hero = m_shelfShown;
    if (!m_items.isEmpty()) {
        const MediaItem &item = m_items.at(m_titleIndex);
        // The notifier is swapped only when the title changes. Its signal runs this method again,
        // and that second pass finds the same key and just reads the new value. The old one is
        // disconnected first, so a former title can't trigger updates here.
        if (m_followed != item.key()) {
            m_followed = item.key();
            if (m_notifier)
                QObject::disconnect(m_notifier.get(), nullptr, this, nullptr);
            m_notifier = m_state->movieDatabase().watch(item);
            if (m_notifier)
                connect(m_notifier.get(), &MetadataNotifier::changed, this, [this] { updateDetails(); });
        }
        content.item = item;
        content.info = m_notifier ? m_notifier->value() : nullptr;
        // Episodes stay stored with the key they belong to. After a move to another title the key
        // differs and they are left out, and they show again on return if no other answer has
        // replaced them.
        if (m_episodesKey == item.key())
            content.episodes = m_episodes;
        content.inMyList = m_state->viewers().inMyList(item.key());
        const TmdbInfo *info = content.info.get();
        // The metadata's backdrop comes first; without metadata, or if the database gives no image
        // for it, the item's own icon is used.
        content.picture = info ? m_state->movieDatabase().image(info->backdropPath, QStringLiteral("w1280")) : std::nullopt;
        if (!content.picture)
            content.picture = item.icon();
    } else {
        // Clearing the followed key matters as much as dropping the notifier: otherwise the same
        // title coming back would look already followed and get no new watch.
        if (m_notifier)
            QObject::disconnect(m_notifier.get(), nullptr, this, nullptr);
        m_notifier.reset();
        m_followed.clear();
    }
    m_details->setContent(std::move(content));
}

// ---- Rows ----------------------------------------------------------------------------------------

void VodCascadeView::bindGroup(FocusTile *tile, int index)
{
    // The list can ask for a row that m_groups no longer has, so an index out of range leaves the
    // tile as it is.
    if (index < 0 || index >= m_groups.size())
        return;
    const Group &group = m_groups.at(index);
    tile->setObjectName(QStringLiteral("vod-group-") + group.id.value_or(QStringLiteral("null")));
    auto *face = static_cast<VodGroupFace *>(tile->content());
    face->setObjectName(QStringLiteral("vod-group-visual-%1").arg(index));
    // The current group stays marked in every zone, but counts as active only while browse is the
    // zone. That is why enter rebinds the visible rows.
    const bool current = index == m_groupIndex;
    face->set(VodGroupLook{group.icon, group.name, Glyph{QStringLiteral("chevron_right")}, current,
                           current && m_zone == Zone::browse, phonePortrait(), false});
}

void VodCascadeView::bindTitle(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const MediaItem &item = m_items.at(index);
    tile->setObjectName(QStringLiteral("vod-title-") + item.key());
    auto *face = static_cast<VodTitleFace *>(tile->content());
    face->setObjectName(QStringLiteral("vod-title-visual-") + item.key());
    const bool current = index == m_titleIndex;
    // The radius is set on each bind, over the one from the factory, because the cards look needs
    // 14 where the others use 12.
    tile->setRadius(Ui::u(cards() ? 14 : 12));
    face->set(VodTitleLook{item, cleanTitle(item.name()).title, VodCascadeRules::rowFacts(item), current,
                           current && m_zone == Zone::titles, phonePortrait(), cards()});
}

void VodCascadeView::bindCover(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const MediaItem &item = m_items.at(index);
    tile->setObjectName(QStringLiteral("vod-title-") + item.key());
    auto *face = static_cast<VodCoverFace *>(tile->content());
    face->setObjectName(QStringLiteral("vod-title-visual-") + item.key());
    // Taken from the frame's present height on each bind, so covers rebound after a resize get the
    // new size. layoutFrame uses the same function for the strip, which keeps the two in step.
    const VodCascadeRules::Shelf metrics = VodCascadeRules::shelfOf(m_frame->height(), Ui::scale());
    const bool current = index == m_titleIndex;
    face->set(VodTitleLook{item, cleanTitle(item.name()).title, QString(), current, current && m_zone == Zone::titles,
                           phonePortrait(), false},
              QSizeF(metrics.coverWidth, metrics.coverHeight));
}

void VodCascadeView::groupFocused(int index)
{
    // While focus travels from the details back to the titles, a group row may receive it in
    // passing. Without this test it would switch to browse, and a different group would also reset
    // the title index to 0.
    if (index < 0 || m_returningToTitles)
        return;
    enter(Zone::browse);
    setGroup(index);
}

void VodCascadeView::titleFocused(int index)
{
    if (index < 0)
        return;
    // The zone is entered before the title is shown, so the row that show rebinds is already drawn
    // as active.
    enter(Zone::titles);
    show(index);
}

void VodCascadeView::openCurrent(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // The whole current list goes along with the item, giving the opened screen the title's
    // neighbours in the order shown here.
    Nav::openItem(this, m_items.at(index), m_items);
}

void VodCascadeView::toggleMyList()
{
    const std::optional<MediaItem> item = selected();
    if (!item || !m_state)
        return;
    // The change is made first and the listeners told afterwards, so whoever reacts reads the new
    // My List.
    m_state->viewers().toggleMyList(item->key());
    m_state->notifyListeners();
}

QCoro::Task<void> VodCascadeView::choosePresentation()
{
    // The view can be destroyed while the picker is open, so after the await only this guarded
    // pointer may be used, not this.
    QPointer<VodCascadeView> self = this;
    auto picking = pickVodView(this, m_kind);
    co_await std::move(picking);
    if (!self)
        co_return;
    // The focus is set on the next pass of the event loop, after events already pending, and only
    // if the tile is still on show by then.
    QTimer::singleShot(0, self, [self] {
        if (self && self->m_presentationTile->isVisible())
            self->m_presentationTile->setFocus(Qt::OtherFocusReason);
    });
}

// ---- State operations ----------------------------------------------------------------------------

void VodCascadeView::setGroup(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    if (index != m_groupIndex) {
        // A new group starts from its first title: both scroll bars return to 0 and the stored
        // episodes are dropped. All of this comes before refresh, which reads the title index when
        // it picks the header and details.
        m_groupIndex = index;
        m_titleIndex = 0;
        m_episodes.clear();
        m_episodesKey.reset();
        vodBar(m_titleList)->setValue(0);
        vodBar(m_shelfList)->setValue(0);
        refresh();
    }
    if (!m_items.isEmpty())
        scheduleDetails(m_items.first());
}

void VodCascadeView::show(int index)
{
    if (m_items.isEmpty())
        return;
    // Clamping lets callers pass an index one past either end: with ten titles, Down on index 9
    // asks for 10 and stays at 9.
    const int i = std::clamp(index, 0, int(m_items.size()) - 1);
    if (i != m_titleIndex) {
        const int old = m_titleIndex;
        m_titleIndex = i;
        VirtualList *list = m_shelfShown ? m_shelfList : m_titleList;
        // Only the row that loses the mark and the one that gains it are redrawn; the list's
        // contents haven't changed.
        list->rebind(old);
        list->rebind(i);
        updateHeader();
        updateDetails();
        scheduleMeasure();
    }
    // Runs even when the index is unchanged and starts the wait anew, so moving quickly through
    // titles loads details just for the one where the movement ends.
    scheduleDetails(m_items.at(i));
}

void VodCascadeView::alongShelf(int delta)
{
    show(m_titleIndex + delta);
    focusTitle();
}

void VodCascadeView::toDetails()
{
    if (m_items.isEmpty())
        return;
    // The serial is shared with focusRow, so of several focus requests made before the timer
    // fires, only the latest may still move the focus.
    const quint64 serial = ++m_focusSerial;
    // In a narrow frame the details column is hidden until its zone is entered. The zone therefore
    // changes now and focus follows from the timer, once the button can be visible.
    enter(Zone::details);
    QPointer<VodCascadeView> self = this;
    QTimer::singleShot(0, this, [self, serial] {
        if (!self || self->m_focusSerial != serial)
            return;
        QWidget *primary = self->m_details->primary()->tile();
        if (primary->isVisible())
            primary->setFocus(Qt::OtherFocusReason);
    });
}

void VodCascadeView::focusRow(VirtualList *list, int index, bool titles)
{
    const quint64 serial = ++m_focusSerial;
    // The quick path: a row that is built and visible takes focus at once, with no scrolling
    // first.
    if (FocusTile *tile = list->tileAt(index); tile && tile->isVisible()) {
        list->setCurrentIndex(index, true);
        if (titles)
            m_returningToTitles = false;
        return;
    }
    // Not built yet: one jump to its place brings it in.
    QScrollBar *bar = vodBar(list);
    const QRect place = list->itemRect(index);
    // The target is the row's leading edge, left for the horizontal shelf and top for the others,
    // kept within the bar's range so the last rows don't ask for more than it can scroll.
    bar->setValue(std::clamp(list->orientation() == Qt::Horizontal ? place.left() : place.top(), 0, bar->maximum()));
    QPointer<VodCascadeView> self = this;
    QPointer<VirtualList> target = list;
    QTimer::singleShot(0, this, [self, target, index, serial, titles] {
        if (!self || !target)
            return;
        // An outdated serial skips the focus but not the flag below; if it stayed set,
        // groupFocused would go on ignoring the group rows.
        if (self->m_focusSerial == serial) {
            if (FocusTile *tile = target->tileAt(index); tile && tile->isVisible())
                target->setCurrentIndex(index, true);
        }
        if (titles)
            self->m_returningToTitles = false;
    });
}

void VodCascadeView::focusTitle()
{
    if (m_items.isEmpty())
        return;
    // In a narrow frame entering the zone is what shows the title column again. It must come
    // before focusRow, which takes the direct path only for a visible tile.
    if (m_zone != Zone::titles)
        enter(Zone::titles);
    if (m_shelfShown)
        focusRow(m_shelfList, m_titleIndex, true);
    else
        focusRow(m_titleList, m_titleIndex, true);
}

void VodCascadeView::focusGroup()
{
    focusRow(m_groupList, m_groupIndex, false);
}

void VodCascadeView::stepBack()
{
    switch (m_zone) {
    case Zone::presentation:
    case Zone::titles:
        enter(Zone::browse);
        focusGroup();
        break;
    case Zone::details:
        // Set before focusTitle, because the zone change inside it can hide the details column and
        // make Qt hand the focus to some other widget on the way.
        m_returningToTitles = true;
        focusTitle();
        break;
    case Zone::browse:
        if (m_onBack)
            m_onBack();
        break;
    }
}

void VodCascadeView::enter(Zone zone)
{
    // Focus callbacks call this again for a zone already entered; stopping here keeps them from
    // laying out the frame a second time.
    if (m_zone == zone)
        return;
    m_zone = zone;
    // m_zone is already new at this point, and the layout depends on it: a narrow frame shows
    // either titles or details according to the zone.
    layoutFrame();
    showZone();
    rebindVisible(m_groupList);
    rebindVisible(m_shelfShown ? m_shelfList : m_titleList);
    scheduleMeasure();
}

void VodCascadeView::showZone()
{
    m_browseColumn->setActive(m_zone == Zone::browse || m_zone == Zone::presentation);
    // The title column and the shelf column stand for the same zone, so both are set and whichever
    // is visible looks right.
    m_titleColumn->setActive(m_zone == Zone::titles);
    m_shelfColumn->setActive(m_zone == Zone::titles);
    m_detailsColumn->setActive(m_zone == Zone::details);
}

// ---- Details -------------------------------------------------------------------------------------

void VodCascadeView::scheduleDetails(const MediaItem &item)
{
    // The key is noted at once, not when loading ends, so refresh doesn't start the same title
    // again. Raising the generation makes any earlier wait give up when it wakes.
    m_detailsKey = item.key();
    detach(loadDetails(++m_detailsGeneration, item), QStringLiteral("Title details"));
}

// The item is taken by value because the coroutine outlives the call, and a reference into m_items
// could dangle after a refresh. After each await only self is used, since the view may be gone.
QCoro::Task<void> VodCascadeView::loadDetails(quint64 generation, MediaItem item)
{
    QPointer<VodCascadeView> self = this;
    if (!m_state)
        co_return;
    auto waiting = m_state->timers().sleep(kDetailsWait);
    co_await std::move(waiting);
    // If the selection moved on during the pause, the generation no longer matches and nothing is
    // requested for the title passed over.
    if (!self || !self->m_state || self->m_detailsGeneration != generation)
        co_return;
    AppState &state = *self->m_state;
    // Not awaited, so the episodes needn't wait for the metadata; updateDetails follows the
    // metadata through the notifier it watches.
    detach(state.movieDatabase().full(item), QStringLiteral("Title details"));
    if (item.kind() != MediaKind::series || self->m_episodesKey == item.key())
        co_return;
    QList<Episode> answer;
    try {
        auto asking = state.catalogues().episodes(item);
        answer = co_await std::move(asking);
    } catch (...) {
        // A failed request is dropped: the details show no episodes.
        co_return;
    }
    if (!self)
        co_return;
    const std::optional<MediaItem> current = self->selected();
    // Compares keys rather than generations: showing the same title again raises the generation,
    // yet this answer still belongs to it and is worth keeping.
    if (!current || current->key() != item.key())
        co_return;
    self->m_episodes = std::move(answer);
    self->m_episodesKey = item.key();
    self->updateDetails();
}

// ---- Layout --------------------------------------------------------------------------------------

bool VodCascadeView::phonePortrait() const
{
    // Judged by the screen, not by this widget, and without the interface scale: 390 by 844
    // counts, while the same screen turned to 844 by 390 doesn't.
    const QSizeF screen = Ui::screen();
    return screen.width() < 600 && screen.height() > screen.width();
}

double VodCascadeView::titleExtent() const
{
    return VodCascadeRules::titleExtent(cards(), phonePortrait());
}

bool VodCascadeView::wide() const
{
    // The same limit as in VodCascadeRules::columnsOf. Change both together, or measure will treat
    // the frame as wide while the layout shows one column.
    return m_frame->width() >= 980 * Ui::scale();
}

bool VodCascadeView::titleColumnShown() const
{
    // isVisible also needs every parent to be shown, so this is false while the view itself is
    // hidden, whatever the layout chose.
    return m_titleColumn->isVisible();
}

bool VodCascadeView::detailsColumnShown() const
{
    return m_detailsColumn->isVisible();
}

void VodCascadeView::setPresentation(QString presentation)
{
    if (presentation == m_presentation)
        return;
    m_presentation = std::move(presentation);
    // The new look can change the row height, so extents are set before the rows return. Emptying
    // both lists and m_items then makes refresh see a changed list and fill the rows anew, while
    // the group and title indices are kept.
    applyExtents();
    m_titleList->setCount(0);
    m_shelfList->setCount(0);
    m_items.clear();
    refresh();
}

void VodCascadeView::setExtent(VirtualList *list, int extent, int spacing)
{
    const std::pair<int, int> wanted{extent, spacing};
    auto it = m_extents.find(list);
    // An unchanged pair ends here, so the many resize and layout passes don't set the list's
    // metrics again for nothing.
    if (it != m_extents.end() && *it == wanted)
        return;
    m_extents.insert(list, wanted);
    list->setUniformExtent(extent);
    list->setSpacing(spacing);
}

void VodCascadeView::applyExtents()
{
    // The unit figures cover a row with its gap, so the gap is taken off to get the row alone. If
    // Ui::u returns its input unchanged, a group row is 82 - 8 = 74 and a title row 104, or 156 in
    // cards. The shelf is absent here because its extent depends on the frame height and is set in
    // layoutFrame.
    const int gap = qRound(Ui::u(8));
    setExtent(m_groupList, qRound(Ui::u(82)) - gap, gap);
    setExtent(m_titleList, qRound(Ui::u(titleExtent())) - gap, gap);
}

void VodCascadeView::resizeEvent(QResizeEvent *)
{
    m_backdrop->setGeometry(rect());
    const int gutter = qRound(Layout::gutter(this));
    const int headerHeight = m_header->heightFor(phonePortrait());
    m_header->setGeometry(gutter, 0, std::max(0, width() - 2 * gutter), headerHeight);
    // The frame gets its size before refresh, because the column widths and cover sizes are read
    // from it. The header takes the top, and a gutter stays free at the sides and below.
    m_frame->setGeometry(gutter, headerHeight, std::max(0, width() - 2 * gutter), std::max(0, height() - headerHeight - gutter));
    applyExtents();
    refresh();
}

void VodCascadeView::layoutFrame()
{
    const double w = m_frame->width();
    const double h = m_frame->height();
    const double s = Ui::scale();
    // The shelf look without titles falls back to the ordinary columns, where the title column can
    // show its message or offer.
    const bool shelfShown = shelf() && !m_items.isEmpty();
    if (shelfShown != m_shelfShown) {
        m_shelfShown = shelfShown;
        // The flag decides which list is in use, so a change has to empty one and fill the other;
        // true forces that even though the items are the same.
        updateTitles(true);
    }
    const VodCascadeRules::Columns columns = VodCascadeRules::columnsOf(w, s, m_presentation, phonePortrait(), m_shelfShown);
    QList<int> dividers;
    const int browse = int(std::lround(columns.browse));
    m_browseColumn->setGeometry(0, 0, browse, int(h));
    dividers << browse;
    // Each divider takes one pixel. With a plain wide frame of 1000 at scale 1, browse is 205,
    // titles start at 206 and are 289 wide, the second divider is at 495 and details fill the 504
    // pixels from 496.
    int x = browse + 1;
    const int rest = std::max(0, int(w) - x);
    m_shelfRule->setVisible(m_shelfShown);
    m_shelfColumn->setVisible(m_shelfShown);
    if (m_shelfShown) {
        m_titleColumn->hide();
        const VodCascadeRules::Shelf metrics = VodCascadeRules::shelfOf(h, s);
        m_shelfExtent = metrics.slot;
        const int strip = int(std::lround(metrics.strip));
        // Leaves room for the strip and its one-pixel rule: with a height of 500 and a strip of
        // 180 the rule lies at 319 and the strip runs from 320 to the bottom edge.
        const int top = std::max(0, int(h) - strip - 1);
        m_detailsColumn->show();
        m_detailsColumn->setGeometry(x, 0, rest, top);
        m_shelfRule->setGeometry(x, top, rest, 1);
        m_shelfColumn->setGeometry(x, top + 1, rest, strip);
        m_shelfStrip->setCoverHeight(metrics.coverHeight);
        // The spacing is the difference of two rounded values, so cover and spacing together give
        // exactly the rounded slot: 101 + 12 = 113 for a slot of about 112.7.
        setExtent(m_shelfList, qRound(metrics.coverWidth), qRound(metrics.slot) - qRound(metrics.coverWidth));
    } else if (columns.wide) {
        const int titles = int(std::lround(columns.titles));
        m_titleColumn->show();
        m_titleColumn->setGeometry(x, 0, titles, int(h));
        x += titles;
        dividers << x;
        x += 1;
        m_detailsColumn->show();
        m_detailsColumn->setGeometry(x, 0, std::max(0, int(w) - x), int(h));
    } else {
        // There is room for only one column beside browse, so the details replace the titles while
        // their zone is active.
        const bool details = m_zone == Zone::details;
        m_titleColumn->setVisible(!details);
        m_detailsColumn->setVisible(details);
        (details ? m_detailsColumn : m_titleColumn)->setGeometry(x, 0, rest, int(h));
    }
    m_frame->setDividers(dividers);
}

// ---- Connector -----------------------------------------------------------------------------------

void VodCascadeView::scheduleMeasure()
{
    // Several requests in one pass of the event loop end in a single measurement, which then sees
    // the final geometry.
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QPointer<VodCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before measuring, so a request made during the measurement is queued and not
        // lost.
        self->m_measureQueued = false;
        self->measure();
    });
}

void VodCascadeView::measure()
{
    if (!isVisible())
        return;
    const QWidget *groupRow = m_groupList->tileAt(m_groupIndex);
    // No title row is passed in the shelf look, for an empty group or while the column is hidden.
    // For a row that isn't built, tileAt can give null as well.
    const QWidget *titleRow = m_shelfShown || m_items.isEmpty() || !m_titleColumn->isVisible() ? nullptr
                                                                                              : m_titleList->tileAt(m_titleIndex);
    m_anchors->measure(groupRow, wide() && m_detailsColumn->isVisible() && !m_items.isEmpty(), titleRow);
}

// ---- Keys ----------------------------------------------------------------------------------------

bool VodCascadeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // The filter sits on the application and sees key presses for every object, including a parent
    // that gets a press its child ignored. Accepting only the focus widget inside this view
    // handles each press once.
    if (!focus || watched != focus || !isVisible() || !isAncestorOf(focus))
        return false;
    return keys(static_cast<QKeyEvent *>(event));
}

bool VodCascadeView::keys(QKeyEvent *event)
{
    const int key = event->key();
    QWidget *focus = QApplication::focusWidget();
    // Checked before the zones, because Right from an empty group focuses this button without
    // leaving the browse zone, and the zone rules would then move the groups. Arrows other than
    // Left are swallowed; keys such as Enter return false and reach the button.
    if (QWidget *button = addSourceButton(); button && focus && (focus == button || button->isAncestorOf(focus))) {
        if (key == Qt::Key_Left || key == Qt::Key_Escape) {
            enter(Zone::browse);
            focusGroup();
            return true;
        }
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Right;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int d = key == Qt::Key_Up ? -1 : 1;
        switch (m_zone) {
        case Zone::presentation:
            if (d < 0)
                return false;
            enter(Zone::browse);
            focusGroup();
            return true;
        case Zone::browse:
            // The "View" tile sits above the first group, so Up from index 0 moves there.
            // Elsewhere the index is clamped, and Down on the last group stays put.
            if (d < 0 && m_groupIndex == 0) {
                enter(Zone::presentation);
                m_presentationTile->setFocus(Qt::OtherFocusReason);
                return true;
            }
            setGroup(std::clamp(m_groupIndex + d, 0, int(m_groups.size()) - 1));
            focusGroup();
            return true;
        case Zone::titles:
            if (!m_shelfShown) {
                show(m_titleIndex + d);
                focusTitle();
            } else if (d < 0) {
                // The details lie above the shelf, so Up goes to them; Down has nowhere to go but
                // is still consumed.
                toDetails();
            }
            return true;
        case Zone::details:
            // The way back down from the details to the shelf. Other Up and Down presses here
            // return false and go on to the focused widget.
            if (m_shelfShown && d > 0) {
                m_returningToTitles = true;
                focusTitle();
                return true;
            }
            return false;
        }
    }
    if (key == Qt::Key_Right) {
        switch (m_zone) {
        case Zone::browse:
            // With titles the focus goes to the selected one, otherwise to the add-source button
            // if it is on show. The key is consumed either way, so it can't move the focus by
            // itself.
            if (!m_items.isEmpty())
                focusTitle();
            else if (QWidget *button = addSourceButton(); button && button->isVisible())
                button->setFocus(Qt::OtherFocusReason);
            break;
        case Zone::titles:
            if (m_shelfShown)
                alongShelf(1);
            else
                toDetails();
            break;
        case Zone::presentation:
        case Zone::details: break;
        }
        return true;
    }
    if (key == Qt::Key_Left) {
        // On the shelf Left walks back through the covers and leaves for the groups only from the
        // first one; in all other cases it is the same step as Escape.
        if (m_zone == Zone::titles && m_shelfShown && m_titleIndex > 0)
            alongShelf(-1);
        else
            stepBack();
        return true;
    }
    if (key == Qt::Key_Escape) {
        stepBack();
        return true;
    }
    return false;
}

// ---- Lifecycle -----------------------------------------------------------------------------------

void VodCascadeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleMeasure();
    // Only the first showing puts the focus on the group row; later ones leave the focus alone.
    // The timer lets the showing finish, since focusRow looks for a visible tile.
    if (m_started)
        return;
    m_started = true;
    QPointer<VodCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->focusGroup();
    });
}

void VodCascadeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A solid ground below the backdrop picture, which is a child widget and so is painted after
    // this.
    p.fillRect(rect(), QColor::fromRgb(0x0B1418));
}

int VodCascadeView::focusNodes() const
{
    // The row tiles made so far, the "View" tile, the two buttons and "Add a source".
    return m_groupList->tileCount() + m_titleList->tileCount() + m_shelfList->tileCount() + 4;
}

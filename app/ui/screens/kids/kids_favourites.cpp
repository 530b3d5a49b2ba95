/*
 * Shows a child's favourites as cards, lets the child step into a category or a folder of videos,
 * and runs the PIN-guarded flow that adds more. refresh() rebuilds m_entries from the settings and
 * catalogues, and the grid or the row, whichever view() returns, binds its cards from that list by
 * index. An open folder is just m_openCategory or m_openShow, checked against the top level on
 * each rebuild. Opening a video and adding content are coroutines that can outlast the widget or
 * the profile, so they check both again after waiting. An add-content run keeps its state in a
 * shared Run, which the destructor or a change of app state can cancel.
 */
#include "ui/screens/kids/kids_favourites.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "services/storage/profile_store.h"
#include "services/updates/app_launcher.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/live_lists.h"
#include "state/remote_favourites.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_mode_entry.h"
#include "ui/screens/kids/kids_show_card.h"
#include "ui/screens/kids/kids_world_surface.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/remote/remote_content_browser.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// fieldsAt picks from these with showIndex % 8, so the ninth folder takes the first colour again.
// The array's length and that divisor must change together.
constexpr std::array<QRgb, 8> kShowAccents{0xFFFFDA59, 0xFF7CE0FF, 0xFFFF9EC4, 0xFF9BF29B,
                                            0xFFFFB067, 0xFFC9A7FF, 0xFF6EE7D0, 0xFFFF8A80};

// Returns the untranslated text; fieldsAt passes it through Luro::tr.
QString kindSubtitle(MediaKind kind)
{
    switch (kind) {
    case MediaKind::movie:
        return QStringLiteral("Movies");
    case MediaKind::series:
        return QStringLiteral("Series");
    case MediaKind::live:
        break;
    }
    return QStringLiteral("Live TV");
}

// The fallback is for display alone. A folder with an empty name is still looked up by that empty
// name, which is why m_openShow is an optional and not a plain string.
QString showTitle(const QString &name)
{
    return name.isEmpty() ? Luro::tr(QStringLiteral("Our videos")) : name;
}

// Picks are keys such as "movie:12", so the prefix has to include the colon.
bool picksHoldKind(const TextSet &picks, const QString &prefix)
{
    for (const QString &pick : picks.values()) {
        if (pick.startsWith(prefix))
            return true;
    }
    return false;
}

// The pushed add page: Back closes it.
class KidsAddPage final : public QWidget
{
public:
    KidsAddPage(const KidsSkin &skin, QWidget *browser)
    {
        setObjectName(QStringLiteral("kids-add-content-page"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new KidsWorldSurface(skin, browser, this), 1);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (TvKeys::isBack(event->key())) {
            Navigator::popIfTop(this);
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

// One add-content run.
struct KidsFavourites::Run
{
    // Becomes null if the AppState goes first, which runCurrent counts as no longer current.
    QPointer<AppState> state;
    std::unique_ptr<ContentLibrary> library;
    // The scope and Kids mode at the start of the run. runCurrent compares them with the present
    // ones, so a change of either ends the run.
    QString scope;
    bool kids = false;
    // Taken once at the start and sent with the unlock command and to the browser; empty when
    // there is no profile, as accountId is when no account is active.
    QString profileId;
    QString accountId;
    // Once set it is never cleared. runAdd tests it after its waits, and the browser's requests
    // are refused from then on.
    bool cancelled = false;
    QMetaObject::Connection listener;
};

KidsFavourites::KidsFavourites(const KidsSkin &skin, QWidget *parent) : QWidget(parent), m_skin(skin)
{
    setObjectName(QStringLiteral("kids-page-fav"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    outer->addWidget(new TvGroup(body, this), 1);
    m_column = new QVBoxLayout(body);
    m_topSpace = new QWidget(body);
    m_column->addWidget(m_topSpace, 1);

    m_leave = new QPushButton(body);
    m_leave->setObjectName(QStringLiteral("kids-leave-folder"));
    m_leave->setFont(Layout::textFont(18, 700));
    m_leave->setMinimumSize(qRound(Ui::u(48)), qRound(Ui::u(48)));
    m_leave->setFocusPolicy(Qt::StrongFocus);
    m_leave->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#17233A;border:2px solid #FFDA59;border-radius:%1px;"
                                          "padding:6px 16px;}QPushButton:focus{background:#2A3B5C;}")
                               .arg(qRound(Ui::u(24))));
    connect(m_leave, &QPushButton::clicked, this, [this] { leaveFolder(); });
    m_column->addWidget(m_leave, 0, Qt::AlignLeft);
    m_folderTitle = new QLabel(body);
    m_folderTitle->setObjectName(QStringLiteral("kids-folder-title"));
    m_folderTitle->setFont(Layout::textFont(22, 800));
    m_folderTitle->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    m_column->addWidget(m_folderTitle);

    // Both views get the same factory and binder and so draw the same m_entries; layoutFor decides
    // which one is in use.
    const auto setUp = [this](VirtualView *view) {
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->viewport()->setAutoFillBackground(false);
        view->setFactory([] { return new KidsShowCard; });
        view->setBinder([this](FocusTile *tile, int index) { bindCard(tile, index); });
        // Both are watched, but eventFilter acts on the grid's resize alone, as the row has a
        // fixed card width.
        view->installEventFilter(this);
        m_column->addWidget(view, 2);
    };
    m_grid = new VirtualGrid;
    m_grid->setObjectName(QStringLiteral("kids-fav-grid"));
    m_grid->setSpacing(qRound(Ui::u(kGap)));
    setUp(m_grid);
    m_row = new VirtualList(Qt::Horizontal);
    m_row->setObjectName(QStringLiteral("kids-fav-row"));
    m_row->setUniformExtent(qRound(Ui::u(kCardMaxWidth)));
    m_row->setSpacing(qRound(Ui::u(kGap)));
    setUp(m_row);
    m_row->hide();

    m_empty = new QLabel(Luro::tr(QStringLiteral("Your favourites will appear here.")) + QLatin1Char('\n') +
                             Luro::tr(QStringLiteral("Ask a grown-up to choose Add content.")),
                         body);
    m_empty->setObjectName(QStringLiteral("kids-fav-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(Layout::textFont(22, 800));
    QPalette text;
    text.setColor(QPalette::WindowText, QColor::fromRgba(m_skin.sceneText));
    m_empty->setPalette(text);
    m_column->addWidget(m_empty, 2);
    m_empty->hide();
    m_leave->hide();
    m_folderTitle->hide();
}

KidsFavourites::~KidsFavourites()
{
    // The suspended addContent coroutine also holds the run, so the run can outlive this widget.
    // The flag makes any later browser request come back as "expired", and disconnecting stops the
    // listener from acting on a run that has ended.
    if (m_run) {
        m_run->cancelled = true;
        QObject::disconnect(m_run->listener);
        if (m_run->library)
            m_run->library->clear();
    }
}

// Depends on m_low, so code that needs the old view must ask before layoutFor changes the flag.
VirtualView *KidsFavourites::view() const
{
    if (m_low)
        return m_row;
    return m_grid;
}

FocusTile *KidsFavourites::cardAt(int index) const
{
    return view()->tileAt(index);
}

QString KidsFavourites::scopeNow() const
{
    return AppScope::read(this).catalogues().remoteContentScope();
}

// ---- What is listed ------------------------------------------------------------------------------

QList<KidsFavouriteEntry> KidsFavourites::topLevel(AppState &state, const QString &scope)
{
    // The order here is the order on screen: picked categories (films, series, live), single
    // favourites, folders of videos, then lone videos. refresh() also uses this list to decide
    // whether an open folder still exists.
    QList<KidsFavouriteEntry> out;
    const SettingsStore &settings = state.settings();
    const TextSet categoryPicks = settings.browse().remoteCategoryPicks(scope);
    const LiveLists &lists = state.liveLists();
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series, MediaKind::live}) {
        const QString prefix = mediaKindName(kind) + QLatin1Char(':');
        // Skips asking the catalogue for the groups of a kind in which nothing was picked.
        if (!picksHoldKind(categoryPicks, prefix))
            continue;
        // The catalogue's own groups: a picked group is allowed in Kids mode by being picked, and
        // the Kids view of the groups would walk every title of the kind on each rebuild.
        for (const Category &category : state.catalogues().parentCategories(kind)) {
            // A picked group that has since been locked is left out, which also closes it if it
            // was open.
            if (!categoryPicks.contains(prefix + category.id) || lists.isLockedGroup(category.id))
                continue;
            KidsFavouriteEntry entry;
            entry.type = KidsFavouriteEntry::Type::category;
            entry.category = category;
            // Set explicitly because refresh() matches an open category by id and kind, and
            // categoryItems chooses its source by kind. A film group and a series group may share
            // an id.
            entry.category.kind = kind;
            out << entry;
        }
    }
    // Counts distinct favourites, so duplicates do not use up the limit, and neither do the
    // categories added above or the videos below.
    QSet<QString> keys;
    for (const MediaItem &item : remoteFavouritesFor(state)) {
        if (keys.size() >= RemoteFavourites::kMaxItems)
            break;
        if (keys.contains(item.key()))
            continue;
        keys.insert(item.key());
        KidsFavouriteEntry entry;
        entry.type = KidsFavouriteEntry::Type::item;
        entry.item = item;
        out << entry;
    }
    const QList<KidsShow> folders = KidsShows::folders(KidsShows::shown(settings, scope));
    // Counts the folders actually listed, so that their accents follow on without gaps: shows with
    // 3, 1 and 2 links give folders 0 and 1, and the middle one becomes a plain video card.
    int showIndex = 0;
    for (const KidsShow &show : folders) {
        // A folder needs at least two links. One link is listed as a video by the next loop, and a
        // show without links appears in neither.
        if (show.links.size() < 2)
            continue;
        KidsFavouriteEntry entry;
        entry.type = KidsFavouriteEntry::Type::show;
        entry.show = show;
        entry.showIndex = showIndex++;
        out << entry;
    }
    for (const KidsShow &show : folders) {
        if (show.links.size() != 1)
            continue;
        KidsFavouriteEntry entry;
        entry.type = KidsFavouriteEntry::Type::video;
        entry.link = show.links.first();
        out << entry;
    }
    return out;
}

QList<KidsFavouriteEntry> KidsFavourites::categoryItems(AppState &state, const Category &category)
{
    QList<KidsFavouriteEntry> out;
    const LiveLists &lists = state.liveLists();
    // Live channels come from the list already narrowed for Kids mode, films and series from the
    // whole catalogue of that kind; the lock checks below apply to both.
    const QList<MediaItem> items = category.kind == MediaKind::live ? state.catalogues().kidChannels() : state.catalogues().itemsOf(category.kind);
    for (const MediaItem &item : items) {
        const std::optional<QString> group = item.categoryId();
        // An item without a category compares unequal to the id and is dropped. The lock is tested
        // for the item's own key as well as its group, so a single locked title disappears from an
        // allowed group.
        if (group != category.id || lists.isLockedGroup(item.key()) || lists.isLockedGroup(group))
            continue;
        KidsFavouriteEntry entry;
        entry.type = KidsFavouriteEntry::Type::item;
        entry.item = item;
        out << entry;
    }
    return out;
}

// Rebuilds the list from the current settings. It first drops an open folder that no longer
// exists, then fills m_entries, and sets the view's count last, because the binder reads m_entries
// by index.
void KidsFavourites::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    // Set only once an AppState has been found, so a call that came too early leaves showEvent to
    // try again.
    m_subscribed = true;
    ++m_rebuilds;
    const QString scope = state->catalogues().remoteContentScope();
    // Loading is requested once per change of scope, not on each rebuild.
    if (m_scopeSeen != scope) {
        m_scopeSeen = scope;
        afterFrame([this] {
            AppState &app = AppScope::read(this);
            // Read again, as the scope may have changed between queueing this step and running it.
            const QString now = app.catalogues().remoteContentScope();
            TextSet picks = app.settings().browse().remoteVodPicks(now);
            const TextSet categoryPicks = app.settings().browse().remoteCategoryPicks(now);
            // Title picks and category picks are merged, since either kind of pick is reason
            // enough to load the films or the series. Live channels are requested regardless.
            for (const QString &pick : categoryPicks)
                picks.insert(pick);
            detach(app.catalogues().ensureLoaded(MediaKind::live), QStringLiteral("Kids favourites load"));
            if (picksHoldKind(picks, QStringLiteral("movie:")))
                detach(app.catalogues().ensureLoaded(MediaKind::movie), QStringLiteral("Kids favourites load"));
            if (picksHoldKind(picks, QStringLiteral("series:")))
                detach(app.catalogues().ensureLoaded(MediaKind::series), QStringLiteral("Kids favourites load"));
        });
    }
    const QList<KidsFavouriteEntry> top = topLevel(*state, scope);
    // An open category that was unpicked or locked is closed here, and the top level is shown in
    // its place.
    if (m_openCategory) {
        const bool still = std::any_of(top.begin(), top.end(), [this](const KidsFavouriteEntry &e) {
            return e.type == KidsFavouriteEntry::Type::category && e.category.id == m_openCategory->id && e.category.kind == m_openCategory->kind;
        });
        if (!still)
            m_openCategory.reset();
    }
    std::optional<KidsShow> openShow;
    // Folders are found again by name, and their links are taken fresh from the settings. If an
    // open folder falls from two links to one, it is no longer of type show, so it closes and the
    // remaining link appears as a video card at the top level.
    if (m_openShow) {
        for (const KidsFavouriteEntry &e : top) {
            if (e.type == KidsFavouriteEntry::Type::show && e.show.name == *m_openShow)
                openShow = e.show;
        }
        if (!openShow)
            m_openShow.reset();
    }
    if (m_openCategory) {
        m_entries = categoryItems(*state, *m_openCategory);
    } else if (openShow) {
        m_entries.clear();
        for (const QString &link : std::as_const(openShow->links)) {
            KidsFavouriteEntry entry;
            entry.type = KidsFavouriteEntry::Type::video;
            entry.link = link;
            m_entries << entry;
        }
    } else {
        m_entries = top;
    }
    const bool inFolder = m_openCategory || m_openShow;
    m_leave->setVisible(inFolder);
    m_folderTitle->setVisible(inFolder);
    if (inFolder) {
        m_leave->setText(QStringLiteral("←  ") + Luro::tr(m_openCategory ? QStringLiteral("All favourites") : QStringLiteral("All shows")));
        m_folderTitle->setText(m_openCategory ? m_openCategory->name : showTitle(*m_openShow));
    }
    // The hint about adding content belongs to the top level. An empty folder keeps its title and
    // its way back instead.
    const bool nothing = m_entries.isEmpty() && !inFolder;
    m_empty->setVisible(nothing);
    view()->setVisible(!nothing);
    view()->setCount(int(m_entries.size()));
}

// The index must lie within m_entries. Which members of the entry are filled depends on its type,
// so the optional item is read in the item case alone.
KidsCardFields KidsFavourites::fieldsAt(int index) const
{
    const KidsFavouriteEntry &entry = m_entries.at(index);
    KidsCardFields fields;
    fields.skin = m_skin;
    switch (entry.type) {
    case KidsFavouriteEntry::Type::category:
        fields.title = entry.category.name;
        fields.subtitle = Luro::tr(kindSubtitle(entry.category.kind));
        fields.icon = Glyph{QStringLiteral("folder_open")};
        break;
    case KidsFavouriteEntry::Type::item:
        fields.title = entry.item->name();
        fields.image = entry.item->icon();
        break;
    case KidsFavouriteEntry::Type::show:
        fields.title = showTitle(entry.show.name);
        fields.subtitle = Luro::tr(QStringLiteral("{0} videos"), {entry.show.links.size()});
        fields.image = KidsShows::picture(entry.show);
        fields.icon = Glyph{QStringLiteral("folder")};
        // The colour-safe buttons are used as a palette of four, the normal accents as one of
        // eight. Folder 6 therefore takes colour 2 in the first and colour 6 in the second.
        fields.accent = N3::colourSafe() ? QColor::fromRgba(KidsSkin::colourSafeButtons().at(size_t(entry.showIndex % 4)).fill)
                                         : QColor::fromRgba(kShowAccents.at(size_t(entry.showIndex % 8)));
        break;
    case KidsFavouriteEntry::Type::video:
        fields.title = KidsLink::parse(entry.link).name();
        fields.image = KidsShows::stillOf(entry.link);
        fields.icon = Glyph{QStringLiteral("play_arrow")};
        break;
    }
    return fields;
}

void KidsFavourites::bindCard(FocusTile *tile, int index)
{
    // The cast holds because setUp's factory makes nothing but KidsShowCard.
    auto *card = static_cast<KidsShowCard *>(tile);
    KidsCardFields fields = fieldsAt(index);
    const QPointer<KidsFavourites> self(this);
    // The card keeps an index, not an entry, so after a rebuild a tap acts on whatever now stands
    // at that place. choose() checks the range for the case where the list has become shorter.
    fields.onTap = [self, index] {
        if (self)
            self->choose(index);
    };
    const KidsFavouriteEntry &entry = m_entries.at(index);
    card->setObjectName(entry.type == KidsFavouriteEntry::Type::show ? QStringLiteral("kids-show-") + entry.show.name
                                                                     : QStringLiteral("kids-fav-card"));
    card->setFields(std::move(fields));
}

void KidsFavourites::choose(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // A copy, because entering a folder calls refresh(), which replaces m_entries and would leave
    // a reference dangling.
    const KidsFavouriteEntry entry = m_entries.at(index);
    switch (entry.type) {
    case KidsFavouriteEntry::Type::category:
        enterCategory(entry.category);
        break;
    case KidsFavouriteEntry::Type::item:
        Nav::openItem(this, *entry.item);
        break;
    case KidsFavouriteEntry::Type::show:
        enterShow(entry.show.name);
        break;
    case KidsFavouriteEntry::Type::video:
        detach(openVideo(entry.link), QStringLiteral("Kids saved video"));
        break;
    }
}

// ---- Folders and focus -------------------------------------------------------------------------

void KidsFavourites::afterFrame(std::function<void()> step)
{
    // Runs when control returns to the event loop, and not at all if this widget is destroyed
    // first, so the steps may use this without a guard.
    QTimer::singleShot(0, this, std::move(step));
}

void KidsFavourites::enterCategory(const Category &category)
{
    m_openCategory = category;
    // At most one folder is open at a time; refresh() would let the category win if both were set.
    m_openShow.reset();
    refresh();
}

void KidsFavourites::enterShow(const QString &show)
{
    VirtualView *v = view();
    // Saved before refresh() swaps in the folder's videos, and from the scroll bar of the
    // direction in use; leaveFolder restores it.
    m_savedOffset = v->isVisible() ? (m_low ? v->horizontalScrollBar()->value() : v->verticalScrollBar()->value()) : 0;
    m_openShow = show;
    m_openCategory.reset();
    // Kept apart from m_openShow, which is already reset when leaveFolder looks for the card to
    // focus.
    m_lastShow = show;
    refresh();
    // Deferred so that the view can take in its new count before it is scrolled and focused.
    afterFrame([this] {
        view()->horizontalScrollBar()->setValue(0);
        view()->verticalScrollBar()->setValue(0);
        focusFirst();
    });
}

// Returns false when no folder was open, so a caller can tell that nothing was left.
bool KidsFavourites::leaveFolder()
{
    if (!m_openCategory && !m_openShow)
        return false;
    // Remembered before the reset, because a saved offset exists for shows alone; leaving a
    // category goes to the first card.
    const bool wasShow = m_openShow.has_value();
    m_openCategory.reset();
    m_openShow.reset();
    refresh();
    afterFrame([this, wasShow] {
        if (!wasShow) {
            focusFirst();
            return;
        }
        VirtualView *v = view();
        QScrollBar *bar = m_low ? v->horizontalScrollBar() : v->verticalScrollBar();
        // The list may have become shorter while the folder was open, so the old offset is limited
        // to the present range.
        bar->setValue(std::clamp(m_savedOffset, bar->minimum(), bar->maximum()));
        int folder = -1;
        // Searched by name in the rebuilt list, as the folder may have moved or gone; it stays -1
        // if gone.
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).type == KidsFavouriteEntry::Type::show && m_entries.at(i).show.name == m_lastShow)
                folder = i;
        }
        const auto [first, last] = v->visibleRange();
        // The folder takes the focus if it is in view at the restored offset. Otherwise focusFirst
        // decides.
        if (folder >= 0 && folder >= first && folder <= last)
            v->setCurrentIndex(folder, true);
        else
            focusFirst();
    });
    return true;
}

void KidsFavourites::focusFirst()
{
    if (!isVisible() || m_entries.isEmpty())
        return;
    // Keeps a deferred call from pulling the focus away from a page pushed on top. Without a
    // navigator the check is passed over.
    if (Navigator *nav = Navigator::of(this); nav && !nav->isTop(this))
        return;
    VirtualView *v = view();
    const auto [first, last] = v->visibleRange();
    // When the view is scrolled away from the start, the focus is left as it is.
    if (first != 0)
        return;
    v->setCurrentIndex(0, true);
}

// ---- Layout ------------------------------------------------------------------------------------

void KidsFavourites::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes before the first refresh() so that the count goes to the view that suits the height.
    layoutFor(size());
    if (!m_subscribed)
        refresh();
}

bool KidsFavourites::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_grid)
        applyCellSize();
    return QWidget::eventFilter(watched, event);
}

void KidsFavourites::layoutFor(QSize size)
{
    const double tall = size.height() / Ui::u(1);
    // Heights are in scaled units. Below 480 the cards form one horizontal row; from 520 the grid
    // gets wide margins and the space above it. Between them, at 500 say, the grid stays but with
    // margins of 8 and no top space.
    const bool low = tall < 480;
    const bool roomy = tall >= 520;
    const int margin = qRound(Ui::u(roomy ? 24 : 8));
    m_column->setContentsMargins(margin, roomy ? 0 : margin, margin, margin);
    m_column->setSpacing(qRound(Ui::u(roomy ? 12 : 6)));
    m_topSpace->setVisible(roomy);
    if (low != m_low) {
        // Asked before m_low changes, while view() still returns the view that may hold the focus.
        const bool hadFocus = view()->isAncestorOf(QApplication::focusWidget());
        m_low = low;
        m_grid->setVisible(!low && !m_empty->isVisible());
        m_row->setVisible(low && !m_empty->isVisible());
        // refresh() sets the count on the active view alone, so the one now coming into use may
        // hold an old count.
        view()->setCount(int(m_entries.size()));
        if (hadFocus)
            focusFirst();
    }
    applyCellSize();
}

void KidsFavourites::applyCellSize()
{
    const int gap = qRound(Ui::u(kGap));
    const int width = m_grid->viewport()->width();
    const int most = qRound(Ui::u(kCardMaxWidth));
    // Rounds (width + gap) / (most + gap) up, giving the fewest columns whose cards stay within
    // the limit. With a width of 1000, a gap of 20 and a limit of 300, that is 1339 / 320 = 4
    // columns, and each cell is (1000 - 60) / 4 = 235 wide.
    const int columns = std::max(1, (width + gap + most + gap - 1) / (most + gap));
    const int cellWidth = std::max(1, (width - gap * (columns - 1)) / columns);
    // Takes 85% of the viewport's height, held between 128 and 196 units. At a scale of 1, a
    // height of 200 gives 170, and 300 gives 255, cut to 196.
    const int cellHeight = std::clamp(int(m_grid->viewport()->height() * 0.85), qRound(Ui::u(128)), qRound(Ui::u(196)));
    m_grid->setCellSize(QSize(std::min(cellWidth, most), cellHeight));
}

// ---- Saved videos ------------------------------------------------------------------------------

QCoro::Task<void> KidsFavourites::openVideo(QString link)
{
    AppState &state = AppScope::read(this);
    const QString scope = scopeNow();
    // What must hold for the video to open: Kids mode is on, the scope is the one at the start and
    // the link is still among the visible ones. It uses this, so after a wait self has to be
    // tested first.
    const auto open = [&state, scope, link, this] {
        return state.kidsMode() && scopeNow() == scope && KidsShows::visible(state.settings(), scope).contains(link);
    };
    if (!open())
        co_return;
    const QPointer<KidsFavourites> self(this);
    auto asking = OverlayDialog::ask(
        this, Luro::tr(QStringLiteral("Grown-ups only")),
        Luro::tr(QStringLiteral("This opens YouTube or another app. Luro Kids controls do not apply there.")),
        {DialogChoice{QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("kids-video-cancel"), false, true},
         DialogChoice{QStringLiteral("pin"), Luro::tr(QStringLiteral("Enter parent PIN")), QStringLiteral("kids-video-pin"), true, false}},
        QStringLiteral("kids-video-dialog"));
    const std::optional<QString> answer = co_await std::move(asking);
    // Closing the dialog without an answer also ends here, since an empty optional is not equal to
    // "pin".
    if (!self || answer != QStringLiteral("pin") || scopeNow() != scope)
        co_return;
    auto checking = askPin(this, std::nullopt, QStringLiteral("Open YouTube outside Kids controls"));
    const bool passed = co_await std::move(checking);
    // The full condition is tested again, because a grown-up may have removed the link or left
    // Kids mode while the dialogs were up.
    if (!self || !passed || !open())
        co_return;
    AppLauncher::openLink(KidsLink::parse(link).url());
}

// ---- Adding content ----------------------------------------------------------------------------

bool KidsFavourites::runCurrent(const Run &run) const
{
    // The run lasts while the scope and Kids mode are unchanged, the app is ready, a profile is
    // chosen and the saved accounts are unlocked. Any one of these failing ends it.
    const AppState *state = run.state;
    return state && state->catalogues().remoteContentScope() == run.scope && state->kidsMode() == run.kids &&
           state->phase() == AppPhase::ready && state->viewers().profileChosen() && !state->settings().setup().savedAccountsLocked();
}

QCoro::Task<void> KidsFavourites::addContent(std::optional<QString> verifiedPin)
{
    // One run at a time; a second request while one is open does nothing.
    if (m_run)
        co_return;
    AppState &state = AppScope::read(this);
    auto run = std::make_shared<Run>();
    run->state = &state;
    run->library = std::make_unique<ContentLibrary>(state);
    run->scope = state.catalogues().remoteContentScope();
    run->kids = state.kidsMode();
    const std::optional<Profile> profile = state.currentProfile();
    run->profileId = profile ? profile->id() : QString();
    run->accountId = state.sources().activeAccountId().value_or(QString());
    m_run = run;
    m_busy = true;
    // The listener holds the run weakly, as a strong pointer would keep it alive for as long as
    // the connection exists.
    const std::weak_ptr<Run> weak = run;
    run->listener = connect(&state, &AppState::changed, this, [this, weak] {
        const std::shared_ptr<Run> current = weak.lock();
        // AppState::changed also fires for changes that do not matter here, so the run is
        // cancelled only when runCurrent fails.
        if (!current || current->cancelled || runCurrent(*current))
            return;
        current->cancelled = true;
        current->library->clear();
    });
    const QPointer<KidsFavourites> self(this);
    // Called on both the normal and the failing way out. The library is cleared even if the widget
    // has gone, while the members are reset only if they still belong to this run.
    const auto cleanUp = [run, self] {
        run->library->clear();
        QObject::disconnect(run->listener);
        if (self && self->m_run == run) {
            self->m_run.reset();
            self->m_busy = false;
        }
    };
    try {
        auto running = runAdd(run, std::move(verifiedPin));
        co_await std::move(running);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

// Gets a PIN, unlocks the library with it, then opens either the offer to add a source or the
// content browser. Each way out returns to addContent, which does the cleaning up.
QCoro::Task<void> KidsFavourites::runAdd(std::shared_ptr<Run> run, std::optional<QString> verifiedPin)
{
    const QPointer<KidsFavourites> self(this);
    // To be asked after a wait and before this is touched: the widget may have been destroyed or
    // the run cancelled in the meantime.
    const auto going = [&self, &run] { return self && !run->cancelled; };
    AppState &state = *run->state;
    auto reading = state.settings().grownUpsPin().pin();
    const std::optional<QString> stored = co_await std::move(reading);
    if (!going())
        co_return;
    std::optional<QString> pin;
    // Without a stored PIN the grown-up chooses the first one, even if the caller passed one in.
    // Otherwise a PIN the caller has already checked saves asking again, and an empty one counts
    // as none.
    if (!stored || stored->isEmpty()) {
        auto choosing = KidsModeEntry::chooseFirstPin(this, m_skin);
        pin = co_await std::move(choosing);
    } else if (verifiedPin && !verifiedPin->isEmpty()) {
        pin = verifiedPin;
    } else {
        auto asking = RemoteParentPinDialog::ask(this, QStringLiteral("Unlock parent controls"), QStringLiteral("Unlock"), m_skin);
        pin = co_await std::move(asking);
    }
    if (!going() || !pin)
        co_return;

    // A PIN passed in by the caller goes through the unlock too. The profile and account are those
    // from the start of the run, not the present ones.
    auto unlocking = run->library->handle(ContentLibrary::localParent(),
                                          QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-content-unlock")},
                                                      {QStringLiteral("pin"), *pin},
                                                      {QStringLiteral("profile"), run->profileId},
                                                      {QStringLiteral("account"), run->accountId}});
    const LinkReply unlocked = co_await std::move(unlocking);
    if (!going())
        co_return;
    if (!unlocked.ok) {
        QString text;
        if (unlocked.why == u"no_pin")
            text = QStringLiteral("Set a household PIN in Parental controls first.");
        else if (unlocked.why == u"wrong_pin")
            text = QStringLiteral("That PIN wasn’t right. Choose Add content to try again.");
        else if (unlocked.why == u"locked")
            text = QStringLiteral("Too many incorrect PINs. Please wait before trying again.");
        else
            text = QStringLiteral("The profile changed. Please try again.");
        SnackBar::show(this, Luro::tr(text));
        co_return;
    }

    // With no source there is nothing to browse, so the run offers to add one and then ends;
    // content has to be chosen in a new run.
    if (state.catalogues().nothingAddedYet()) {
        auto asking = OverlayDialog::ask(
            this, Luro::tr(QStringLiteral("Add content")),
            Luro::tr(QStringLiteral("Nothing to show here yet. Add your TV service or home media server and it will appear here.")),
            {DialogChoice{QStringLiteral("later"), Luro::tr(QStringLiteral("Not now")), QStringLiteral("kids-add-not-now"), false, false},
             DialogChoice{QStringLiteral("add"), Luro::tr(QStringLiteral("Add a source")), QStringLiteral("kids-add-source"), true, true}},
            QStringLiteral("kids-add-nothing-dialog"));
        const std::optional<QString> answer = co_await std::move(asking);
        if (!going() || answer != QStringLiteral("add"))
            co_return;
        // Lives in the coroutine's frame, so it remains valid for the offer until the wait below
        // is over.
        ProgramSignInServices services;
        auto offering = AddSourceOffer::open(this, services);
        co_await std::move(offering);
        co_return;
    }

    Navigator *nav = Navigator::of(this);
    if (!nav)
        co_return;
    const std::optional<Profile> profile = state.currentProfile();
    ContentBrowserArgs args;
    // The browser does not keep the run alive. Once the run has ended or been cancelled, its
    // commands are refused as "expired".
    const std::weak_ptr<Run> weak = run;
    args.request = [weak](QJsonObject command) -> QCoro::Task<LinkReply> {
        const std::shared_ptr<Run> current = weak.lock();
        if (!current || current->cancelled)
            co_return LinkReply::refused(QStringLiteral("expired"));
        // The strong pointer taken above keeps the library in existence until this command has
        // been answered.
        auto handling = current->library->handle(ContentLibrary::localParent(), std::move(command));
        LinkReply reply = co_await std::move(handling);
        co_return reply;
    };
    args.profileId = run->profileId;
    args.accountId = run->accountId;
    // Set to true even when the run was started outside Kids mode.
    args.kidsMode = true;
    args.searchAvailable = false;
    args.skin = m_skin;
    args.title = Luro::tr(QStringLiteral("Add to {0}’s favourites"), {profile ? profile->name() : Luro::tr(QStringLiteral("this child"))});
    const QPointer<AppState> app(&state);
    args.picture = [app](const QString &key, QWidget *parent) -> QWidget * {
        // Gives no widget when the app state has gone, the key is unknown or the item has no icon.
        const std::optional<MediaItem> item = app ? app->catalogues().byKey(key) : std::nullopt;
        if (!item || !item->icon())
            return nullptr;
        auto *image = new NetImage(parent);
        image->setFit(NetImage::Fit::contain);
        image->setAlignment(Qt::AlignCenter);
        image->setUrl(*item->icon());
        return image;
    };
    // The browser's close button pops the page.
    const auto pageRef = std::make_shared<QPointer<QWidget>>();
    // The callback is needed before the page exists, so it shares a pointer that is filled in once
    // the page is made. The pointer turns null when the page is destroyed, and a late close then
    // does nothing.
    args.onClose = [pageRef] {
        if (*pageRef)
            Navigator::popIfTop(*pageRef);
    };
    auto *browser = new RemoteContentBrowser(std::move(args));
    auto *page = new KidsAddPage(m_skin, browser);
    *pageRef = page;
    // Focus waits for the event loop, after the push has begun. With the browser as context the
    // call is dropped if the browser is destroyed first.
    QTimer::singleShot(0, browser, [browser] { browser->firstFocus()->setFocus(Qt::OtherFocusReason); });
    auto pushing = nav->push(page);
    // When this wait ends, addContent clears the library and lets go of the run, so the browser
    // can make requests only until then.
    co_await std::move(pushing);
}
